// Every reader of a system service against the hostile stand-ins of
// tests/fixtures/os_actions/hostile_service.py: power-profiles-daemon, ModemManager, fwupd,
// timedated and AccountsService answering sanely, with 100,000 items, with 1 MiB names, with the
// wrong types, never, slowly, by leaving the bus, or with 1 MiB errors. Whatever they do, each
// reading ends within one conversation's limit, and what it gives is bounded: a list to its
// first 256 items, a name to 200 characters, a failure to a short text that names the service.
// (The pages of NetworkManager, BlueZ and UPower are driven the same way, whole, in the
// end-to-end hostile-services test.)

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "os_actions/firmware/firmware_backend.hpp"
#include "os_actions/modem/modem_backend.hpp"
#include "os_actions/power/power_backend.hpp"
#include "os_actions/printing/printing_backend.hpp"
#include "os_actions/system_bus_limits.hpp"
#include "os_actions/time/time_backend.hpp"
#include "os_actions/users/users_backend.hpp"
#include "shared/hostile_cups.hpp"
#include "shared/mock_system_bus.hpp"

namespace hostile_readers {
namespace {

using namespace std::chrono_literals;
using mirn::os_actions::Device;
using mirn::testing::MockSystemBus;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kListLimit = 256;
constexpr std::size_t kNameLimit = 200;
// A release's description keeps a few paragraphs; tzdata installs about 600 zones.
constexpr std::size_t kDescriptionLimit = 8192;
constexpr std::size_t kZoneLimit = 4096;
// A failure names the service and quotes at most 240 characters of what it said.
constexpr std::size_t kFailureLimit = 400;
// One conversation's limit, and a loaded machine's turns.
constexpr auto kReadingWithin = mirn::os_actions::system_bus::kConversationLimit + 3s;

std::size_t code_points(const std::string& text) {
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// What one service's readers gave, each reading in turn.
struct Reading {
    std::string said;          // every text read and every failure, for the expectations
    std::vector<std::string> faults;  // bounds broken
    std::vector<std::string> slow;    // readings past the limit

    void text(const std::string& what, const std::string& value, std::size_t limit = kNameLimit) {
        said += value.substr(0, 1000) + " | ";
        if (code_points(value) > limit) {
            faults.push_back(what + " of " + std::to_string(code_points(value)) + " characters");
        }
    }
    void list(const std::string& what, std::size_t size, std::size_t limit = kListLimit) {
        if (size > limit) faults.push_back(what + " of " + std::to_string(size) + " items");
    }
    template <class T>
    bool answered(const std::string& what, const std::expected<T, mirn::os_actions::Error>& got) {
        if (got) return true;
        said += got.error().message.substr(0, 1000) + " | ";
        if (got.error().message.size() > kFailureLimit) {
            faults.push_back(what + " failed with " + std::to_string(got.error().message.size()) +
                             " bytes");
        }
        return false;
    }
    // Runs one reading, timed.
    void run(const std::string& what, const std::function<void()>& read) {
        const auto started = Clock::now();
        read();
        if (Clock::now() - started > kReadingWithin) slow.push_back(what);
    }
};

struct Service {
    const char* name;  // hostile_service.py's name for it
    const char* bus_name;
    const char* title;
    const char* sane_text;  // what a reading gives with the sane service
    std::function<void(Reading&)> read;
};

void read_power_profiles(Reading& r) {
    const auto& power = mirn::os_actions::power::backend(Device::system);
    r.run("the conditions", [&] {
        const auto conditions = power.profile_conditions();
        if (!r.answered("the conditions", conditions)) return;
        r.list("holds", conditions->holds.size());
        r.text("the degraded reason", conditions->performance_degraded);
        for (const auto& hold : conditions->holds) {
            r.text("a hold's reason", hold.reason);
            r.text("a hold's program", hold.application_id);
        }
    });
    r.run("the profiles", [&] {
        const auto profiles = power.available_power_profiles();
        if (r.answered("the profiles", profiles)) r.list("profiles", profiles->size());
    });
    r.run("the active profile", [&] { (void)r.answered("the active profile", power.get_power_profile()); });
}

void read_modems(Reading& r) {
    r.run("the SIMs", [&] {
        const auto sims = mirn::os_actions::modem::backend(Device::system).list_mobile_sims();
        if (!r.answered("the SIMs", sims)) return;
        r.list("SIMs", sims->size());
        for (const auto& sim : *sims) {
            r.text("an operator", sim.operator_name);
            r.text("a SIM", sim.identifier);
        }
    });
}

void read_firmware(Reading& r) {
    const auto& firmware = mirn::os_actions::firmware::backend(Device::system);
    r.run("the updates", [&] {
        const auto updates = firmware.get_firmware_updates();
        if (!r.answered("the updates", updates)) return;
        r.list("updates", updates->size());
        for (const auto& update : *updates) {
            r.text("a device", update.device_name);
            r.text("a version", update.target_version.value_or(""));
            r.text("a description", update.description.value_or(""), kDescriptionLimit);
        }
    });
    r.run("the history", [&] {
        const auto history = firmware.get_firmware_history();
        if (!r.answered("the history", history)) return;
        r.list("history entries", history->size());
        for (const auto& entry : *history) {
            r.text("a device", entry.device_name);
            r.text("a version", entry.installed_version.value_or(""));
            r.text("an error", entry.error.value_or(""), 240);
        }
    });
}

void read_time(Reading& r) {
    const auto& time = mirn::os_actions::time::backend(Device::system);
    r.run("the status", [&] {
        const auto status = time.get_time_sync_status();
        if (r.answered("the status", status)) r.text("the zone", status->timezone.value_or(""));
    });
    r.run("the zones", [&] {
        const auto zones = time.list_timezones(mirn::os_actions::time::kDefaultZoneinfoDir);
        if (!r.answered("the zones", zones)) return;
        r.list("zones", zones->size(), kZoneLimit);
        for (const auto& zone : *zones) r.text("a zone", zone);
    });
}

void read_accounts(Reading& r) {
    r.run("automatic login", [&] {
        const auto automatic = mirn::os_actions::users::backend(Device::system).automatic_login("ada");
        if (r.answered("automatic login", automatic)) {
            r.said += *automatic ? "automatic login on | " : "automatic login off | ";
        }
    });
}

const std::vector<Service>& services() {
    static const std::vector<Service> all = {
        {"powerprofiles", "org.freedesktop.UPower.PowerProfiles", "power-profiles-daemon",
         "org.example.Guard", read_power_profiles},
        {"modemmanager", "org.freedesktop.ModemManager1", "ModemManager", "Mirn Mobile",
         read_modems},
        {"fwupd", "org.freedesktop.fwupd", "fwupd", "System Firmware", read_firmware},
        {"timedated", "org.freedesktop.timedate1", "timedated", "Europe/Berlin", read_time},
        {"accounts", "org.freedesktop.Accounts", "AccountsService", "automatic login off",
         read_accounts},
    };
    return all;
}

struct Case {
    const Service* service;
    const char* mode;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Service& service : services()) {
        for (const char* mode :
             {"sane", "huge", "long", "wrong", "silent", "slow", "vanish", "errors"}) {
            all.push_back({&service, mode});
        }
    }
    return all;
}

// One of these is said once the readings are done: what the sane service gives, where the mode
// leaves it readable, or the failure as the readers name it.
std::vector<std::string> expected(const Service& service, const std::string& mode) {
    const std::string title = service.title;
    const std::string sane = service.sane_text;
    const std::string out_of_time = title + " did not answer in time";
    if (mode == "sane") return {sane};
    if (mode == "slow") return {sane, out_of_time};
    // An answer over the bus's own message limit (100,000 modems come to more than 32 MiB) is
    // never delivered: the bus drops the service that sent it, which is then not running.
    if (mode == "huge") return {sane, out_of_time, title + " is not running on this system"};
    // The name repeated up to the bound.
    if (mode == "long") return {sane + " " + sane, out_of_time, "automatic login off"};
    if (mode == "wrong") {
        return {title + " answered something it should not",
                title + " gave an answer this program does not understand"};
    }
    if (mode == "silent") return {out_of_time};
    if (mode == "vanish") return {title + " is not running on this system"};
    // fwupd's own errors are passed on in its words.
    return {title + " reported: EEEE", "EEEEEEEE"};
}

class HostileReaders : public ::testing::TestWithParam<Case> {};

TEST_P(HostileReaders, EndWithinTheLimitAndGiveOnlyWhatIsBounded) {
    const Case& c = GetParam();
    MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    ASSERT_TRUE(bus.start_service({"/usr/bin/python3",
                                   {std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py",
                                    c.service->name, c.mode}},
                                  c.service->bus_name))
        << bus.error();
    Reading reading;
    c.service->read(reading);
    EXPECT_TRUE(reading.faults.empty()) << ::testing::PrintToString(reading.faults);
    EXPECT_TRUE(reading.slow.empty()) << ::testing::PrintToString(reading.slow);
    const auto texts = expected(*c.service, c.mode);
    EXPECT_TRUE(std::ranges::any_of(texts, [&](const std::string& text) {
        return reading.said.find(text) != std::string::npos;
    })) << "none of " << ::testing::PrintToString(texts) << " in: " << reading.said.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(EachServiceAndMode, HostileReaders, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.service->name) + "_" + info.param.mode;
                         });


// ---- CUPS ----------------------------------------------------------------------------------
// The Printers page's readers against tests/fixtures/os_actions/hostile_cups.py, a CUPS server
// in the same modes (and one more) on a socket of the test's own.

using mirn::os_actions::printing::PrinterSupply;

void read_printing(Reading& r) {
    const auto& printing = mirn::os_actions::printing::backend(Device::system);
    r.run("the queues", [&] {
        const auto queues = printing.queues();
        if (!r.answered("the queues", queues)) return;
        r.said += "queues: " + std::to_string(queues->size()) + " | ";
        r.list("queues", queues->size());
        for (const auto& queue : *queues) {
            r.text("a queue", queue.name);
            r.text("a model", queue.model);
            r.text("a location", queue.location);
            r.text("a message", queue.message.value_or(""));
            r.list("a queue's reasons", queue.state_reasons.size());
            for (const auto& reason : queue.state_reasons) r.text("a reason", reason);
            const auto supplies = queue.supplies.value_or(std::vector<PrinterSupply>{});
            r.list("supplies", supplies.size());
            for (const auto& supply : supplies) {
                r.text("a supply", supply.name);
                r.text("a supply's colour", supply.color);
            }
        }
    });
    r.run("the jobs", [&] {
        const auto jobs = printing.jobs();
        if (!r.answered("the jobs", jobs)) return;
        r.said += "jobs: " + std::to_string(jobs->size()) + " | ";
        r.list("jobs", jobs->size());
        for (const auto& job : *jobs) {
            r.text("a job", job.id);
            r.text("a job's title", job.title);
            r.text("a job's owner", job.user);
            r.text("a job's queue", job.printer);
            r.list("a job's reasons", job.state_reasons.size());
            for (const auto& reason : job.state_reasons) r.text("a reason", reason);
        }
    });
}

// All of these are said once the readings are done.
std::vector<std::string> expected_of_cups(const std::string& mode) {
    const std::string out_of_time = "CUPS did not answer in time";
    if (mode == "sane") return {"queues: 3", "Office", "jobs: 3"};
    if (mode == "huge") return {"queues: 256", "jobs: 256"};
    // A queue named longer than CUPS names any is left out; the rest is cut to the bound.
    if (mode == "long") {
        return {"queues: 1", "Mirn LaserJet 400 Mirn LaserJet 400", "jobs: 3",
                "Quarterly report Quarterly report"};
    }
    // Queues and jobs that do not say their names are left out.
    if (mode == "wrong") return {"queues: 0", "jobs: 0"};
    if (mode == "silent") return {out_of_time};
    // The jobs are two answers, 9.6 s together: on a busy machine past the limit.
    if (mode == "slow") return {"queues: 3"};
    if (mode == "vanish") return {"CUPS is not running on this system"};
    if (mode == "errors") return {"CUPS reported: EEEE"};
    // A reply is read to its first 4 MiB: one that has not given a list's bound by then fails.
    return {"CUPS answered something it should not: more than 4 MiB", "jobs: 3"};
}

class HostileCupsReaders : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileCupsReaders, EndWithinTheLimitAndGiveOnlyWhatIsBounded) {
    const std::string mode = GetParam();
    mirn::testing::HostileCups cups(mode);
    ASSERT_TRUE(cups.listening());
    Reading reading;
    read_printing(reading);
    EXPECT_TRUE(reading.faults.empty()) << ::testing::PrintToString(reading.faults);
    EXPECT_TRUE(reading.slow.empty()) << ::testing::PrintToString(reading.slow);
    for (const std::string& text : expected_of_cups(mode)) {
        EXPECT_NE(reading.said.find(text), std::string::npos)
            << text << " not in: " << reading.said.substr(0, 2000);
    }
}

INSTANTIATE_TEST_SUITE_P(EachMode, HostileCupsReaders,
                         ::testing::Values("sane", "huge", "long", "wrong", "silent", "slow",
                                           "vanish", "errors", "flood"));

}  // namespace
}  // namespace hostile_readers
