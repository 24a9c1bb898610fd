// The real program against services that misbehave: NetworkManager, BlueZ, UPower,
// power-profiles-daemon and Avahi stand-ins (tests/fixtures/os_actions/hostile_service.py) on a
// system bus of the test's own, and a CUPS server (hostile_cups.py) on a socket of its own, that
// answer sanely, with 100,000 items, with 1 MiB names, with the wrong types, never, slowly, by
// leaving the bus, or with 1 MiB errors. Whatever they do, the window keeps answering, the page
// says what failed within bounded time and text, and the program stays within its memory; ending
// it while a worker waits for such a service neither crashes nor hangs.
#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/cups_daemon.hpp"
#include "shared/hostile_cups.hpp"
#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using namespace std::chrono_literals;
using mirn::testing::MockSystemBus;
using Clock = std::chrono::steady_clock;

// Generous on a loaded two-core machine; the tight figures belong to the benchmarks. A name laid
// out whole, or a list read whole, held the window for 0.5 to 2.5 s at a time.
constexpr auto kTypicalAnswer = 600ms;  // the 90th percentile of the window's answers
constexpr auto kSlowestAnswer = 3s;
// The program's resident memory with any of these services (about 45 MB with a sane one).
constexpr std::size_t kResidentBudgetKiB = 200 * 1024;
// The accessibility tree with any of them (a 1 MiB name or error made it 12.6 MB).
constexpr std::size_t kTreeBudget = 512 * 1024;
// The Printers page lists two lists to their bound, 256 queues and 256 jobs, each row with its
// own buttons: 0.8 MB.
constexpr std::size_t kPrintersTreeBudget = 1024 * 1024;
// The Network page lists the 256 Wi-Fi networks a scan keeps, each row with its two glyphs, its
// name and its Connect button described by the network: 0.53 MB.
constexpr std::size_t kNetworkTreeBudget = 768 * 1024;
// How long the page may take to say what failed: a reading gives up after its service
// conversation's limit, 10 s, however slowly the service answers.
constexpr auto kFailureShownWithin = 25s;
constexpr auto kWatched = 12s;
const std::string kHostileService =
    std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py";

struct Service {
    const char* name;  // hostile_service.py's name for it
    const char* bus_name;  // none for CUPS: hostile_cups.py on a socket of the test's own
    const char* section;
    const char* sane_text;  // a label the page shows with the sane service
    const char* title;      // how the page names the service in its failures
};
constexpr Service kNetworkManager{"networkmanager", "org.freedesktop.NetworkManager",
                                  "settings.section:network", "Kiosk Open", "NetworkManager"};
constexpr Service kBluez{"bluez", "org.bluez", "settings.section:bluetooth", "Buds", "BlueZ"};
constexpr Service kUPower{"upower", "org.freedesktop.UPower", "settings.section:power",
                          "Long Life 1", "UPower"};
// Alone on the bus: the Power page says UPower is not running, and what it read of the profiles.
constexpr Service kPowerProfiles{"powerprofiles", "org.freedesktop.UPower.PowerProfiles",
                                 "settings.section:power", "org.example.Guard",
                                 "power-profiles-daemon"};
constexpr Service kCups{"cups", nullptr, "settings.section:printers", "Warming up", "CUPS"};

struct Case {
    const Service* service;
    const char* mode;
    // The page shows one of these texts (within a label or value) once it has read the service;
    // the sane text of the service stands for "reads as usual".
    std::vector<std::string> shown;
};

std::string sane(const Service& service) { return service.sane_text; }

std::size_t tree_budget(const Service* service) {
    if (service == &kCups) return kPrintersTreeBudget;
    if (service == &kNetworkManager) return kNetworkTreeBudget;
    return kTreeBudget;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Service* service : {&kNetworkManager, &kBluez, &kUPower, &kPowerProfiles, &kCups}) {
        // Each failure as the page says it of this service.
        const auto said = [&](const char* text) { return std::string(service->title) + text; };
        const std::string out_of_time = said(" did not answer in time");
        all.push_back({service, "sane", {sane(*service)}});
        // Reading as far as a page shows, or, on a machine too busy for the service to hand out
        // its 100,000-item lists within the conversation's limit, saying so.
        all.push_back({service, "huge", {sane(*service), out_of_time}});
        // The name repeated up to the bound (the page's own "Reading…" has an ellipsis too); a
        // service that takes too long to hand out its 1 MiB names is said to be out of time.
        all.push_back({service, "long", {sane(*service) + " " + sane(*service), out_of_time}});
        // Queues CUPS gives without their names are left out.
        all.push_back({service, "wrong",
                       {service == &kCups ? std::string("No configured printers")
                                          : said(" answered something it should not")}});
        all.push_back({service, "silent", {out_of_time}});
        all.push_back({service, "slow", {out_of_time, sane(*service)}});
        all.push_back({service, "vanish", {said(" is not running on this system")}});
        all.push_back({service, "errors", {said(" reported: EEEE")}});
    }
    return all;
}

std::size_t resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            std::size_t kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

// Whether a label or value of the tree contains `text`.
bool tree_contains(const nlohmann::json& tree, const std::string& text) {
    if (tree.is_string()) return tree.get<std::string>().find(text) != std::string::npos;
    if (tree.is_object()) {
        for (const char* key : {"label", "value"}) {
            if (tree.contains(key) && tree_contains(tree[key], text)) return true;
        }
    }
    if (tree.is_object() || tree.is_array()) {
        for (const auto& child : tree) {
            if (!child.is_string() && tree_contains(child, text)) return true;
        }
    }
    return false;
}

// The labels and values of the page, past the sidebar, for a failure's message.
std::string page_texts(const nlohmann::json& tree) {
    std::string texts;
    testing::each_node(tree, [&](const nlohmann::json& node) {
        for (const char* key : {"label", "value"}) {
            if (node.contains(key) && node[key].is_string() && !node[key].get<std::string>().empty()) {
                texts += node[key].get<std::string>().substr(0, 200) + " | ";
            }
        }
    });
    return texts.size() > 3000 ? texts.substr(texts.size() - 3000) : texts;
}

class HostileServices : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << bus_.error(); }

    bool start(const Service& service, const std::string& mode) {
        if (service.bus_name == nullptr) {
            cups_.emplace(mode);
            return cups_->listening();
        }
        return bus_.start_service({"/usr/bin/python3", {kHostileService, service.name, mode}},
                                  service.bus_name);
    }
    void launch(const Service& service) {
        std::vector<std::string> environment = {"MIRN_DEVICE_STATE=",
                                                "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address()};
        if (cups_) environment.push_back("CUPS_SERVER=" + cups_->socket());
        ASSERT_TRUE(app_.launch(30s, environment)) << app_.error();
        const auto opened =
            testing::finished(app_, testing::invoke(app_, service.section, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
    }

    MockSystemBus bus_;
    std::optional<mirn::testing::HostileCups> cups_;
    testing::RunningApp app_;
};

TEST_P(HostileServices, TheWindowAnswersThePageSaysWhatFailedAndMemoryStaysWithinBudget) {
    const Case& c = GetParam();
    ASSERT_TRUE(start(*c.service, c.mode)) << bus_.error();
    launch(*c.service);

    // The window is asked for its snapshot every 50 ms, as a script polling it would, and for
    // its tree now and then, until the page shows what it read and the watch is over.
    std::vector<Clock::duration> answers;
    std::string tree;
    bool shown = false;
    const auto started = Clock::now();
    for (int turn = 0; Clock::now() - started < (shown ? kWatched : kFailureShownWithin); ++turn) {
        const auto asked = Clock::now();
        ASSERT_TRUE(app_.snapshot().has_value()) << "the window stopped answering";
        answers.push_back(Clock::now() - asked);
        if (turn % 10 == 0 && !shown) {
            const auto asked_tree = Clock::now();
            const nlohmann::json page = testing::accessibility(app_);
            answers.push_back(Clock::now() - asked_tree);
            shown = std::ranges::any_of(
                c.shown, [&](const std::string& text) { return tree_contains(page, text); });
            if (shown) tree = page.dump();
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(shown) << "none of the expected texts within "
                       << std::chrono::duration_cast<std::chrono::seconds>(kFailureShownWithin)
                              .count()
                       << " s; the page shows: " << page_texts(testing::accessibility(app_));

    std::ranges::sort(answers);
    const auto typical = answers[answers.size() * 9 / 10];
    EXPECT_LT(typical, kTypicalAnswer)
        << std::chrono::duration_cast<std::chrono::milliseconds>(typical).count() << " ms";
    EXPECT_LT(answers.back(), kSlowestAnswer)
        << std::chrono::duration_cast<std::chrono::milliseconds>(answers.back()).count() << " ms";
    EXPECT_LT(testing::accessibility(app_).dump().size(),
              tree_budget(c.service));
    EXPECT_LT(resident_kib(app_.pid()), kResidentBudgetKiB);
    if (std::string(c.mode) == "long" || std::string(c.mode) == "errors") {
        EXPECT_TRUE(testing::save_frame(
            app_, std::string("settings-window-hostile-") + c.service->name + "-" + c.mode));
    }
}

INSTANTIATE_TEST_SUITE_P(EachServiceAndMode, HostileServices, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.service->name) + "_" + info.param.mode;
                         });

// The battery, its history, the power devices and the charge cap are one conversation with
// UPower: however it misbehaves, the Power page shows what it read, or that UPower did not answer
// in time, once that conversation's limit (10 s) has gone by, not one limit per part of it.
TEST(HostileUPower, ThePowerPageSaysWhatItReadWithinOneConversationsLimit) {
    constexpr auto kConversation = 10s;
    // The program's start and a loaded machine's turns.
    constexpr auto kSlack = 3s;
    for (const char* mode : {"silent", "slow", "huge"}) {
        SCOPED_TRACE(mode);
        MockSystemBus bus;
        ASSERT_FALSE(bus.address().empty()) << bus.error();
        ASSERT_TRUE(bus.start_service({"/usr/bin/python3", {kHostileService, kUPower.name, mode}},
                                      kUPower.bus_name))
            << bus.error();
        testing::RunningApp app;
        ASSERT_TRUE(
            app.launch(30s, {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()}))
            << app.error();
        const auto opened = Clock::now();
        ASSERT_EQ(testing::finished(app, testing::invoke(app, kUPower.section, "open", "{}"))["state"],
                  "completed");
        bool shown = false;
        while (!shown && Clock::now() - opened < 3 * kConversation) {
            const nlohmann::json page = testing::accessibility(app);
            shown = tree_contains(page, "did not answer in time") ||
                    tree_contains(page, kUPower.sane_text);
            if (!shown) std::this_thread::sleep_for(100ms);
        }
        const auto took = Clock::now() - opened;
        EXPECT_TRUE(shown) << page_texts(testing::accessibility(app));
        EXPECT_LT(took, kConversation + kSlack)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
}

// Ending the program while a worker waits for a slow or silent service, or reads a huge one,
// neither crashes it (a worker still in a bus call while static objects were destroyed) nor
// makes it wait for the service (minutes, one call limit after another).
TEST(HostileServicesAtTheEnd, TermWhileAWorkerTalksToAServiceEndsPromptlyAndCleanly) {
    constexpr std::size_t kRounds = 20;
    constexpr auto kEndWithin = 5s;
    struct Setting {
        const Service* service;
        const char* mode;
    };
    // The rounds are dealt to the settings in turn, each at a later point of its reading.
    const std::vector<Setting> settings = {
        {&kNetworkManager, "slow"}, {&kNetworkManager, "huge"}, {&kUPower, "slow"},
        {&kUPower, "huge"},         {&kBluez, "slow"},          {&kBluez, "huge"},
        {&kBluez, "silent"}};
    for (std::size_t first = 0; first < settings.size(); ++first) {
        const Setting& setting = settings[first];
        SCOPED_TRACE(std::string(setting.service->name) + " " + setting.mode);
        MockSystemBus bus;
        ASSERT_FALSE(bus.address().empty()) << bus.error();
        ASSERT_TRUE(bus.start_service(
            {"/usr/bin/python3", {kHostileService, setting.service->name, setting.mode}},
            setting.service->bus_name))
            << bus.error();
        for (std::size_t round = first; round < kRounds; round += settings.size()) {
            SCOPED_TRACE(round);
            testing::RunningApp app;
            ASSERT_TRUE(
                app.launch(30s, {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()}))
                << app.error();
            testing::invoke(app, setting.service->section, "open", "{}");
            // At different points of the reading.
            std::this_thread::sleep_for(200ms + static_cast<int>(round % 5) * 300ms);
            const auto asked = Clock::now();
            const auto status = app.end(SIGTERM, 60s);
            const auto took = Clock::now() - asked;
            ASSERT_TRUE(status.has_value()) << "the program did not end";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
                << (WIFSIGNALED(*status) ? "ended by signal " + std::to_string(WTERMSIG(*status))
                                         : "exit status " + std::to_string(WEXITSTATUS(*status)));
            EXPECT_LT(took, kEndWithin)
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        }
    }
}

// A caller's huge argument comes back in an error as a short prefix at most, whichever library
// the error came from (the file system's names a path whole).
TEST(HostileCallers, SaveFrameWithAHugePathAnswersAShortError) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    const std::string path = "/tmp/" + std::string(900 * 1024, 'p') + ".png";
    try {
        bool saved = false;
        app.proxy()
            .callMethod("SaveFrame")
            .onInterface(testing::RunningApp::kInterface)
            .withArguments(path)
            .storeResultsTo(saved);
        ADD_FAILURE() << "a frame was saved at a path no file system takes";
    } catch (const sdbus::Error& error) {
        EXPECT_LT(error.getMessage().size(), 1024U) << error.getMessage().substr(0, 300);
        EXPECT_NE(error.getName(), "org.freedesktop.DBus.Error.FileExists");
    }
}

// ---- Avahi -------------------------------------------------------------------------------------

// Finding printers on the network beside a CUPS server of the test's own, with Avahi announcing
// 100,000 printers or 1 MiB names and TXT records, never answering, or answering with 1 MiB
// errors: the window keeps answering, the page lists at most what it is bounded to or says what
// failed, and the program stays within its memory.
TEST(HostileAvahi, FindingPrintersKeepsTheWindowAnsweringAndThePageWithinBounds) {
    struct Mode {
        const char* mode;
        std::string shown;
    };
    const std::vector<Mode> modes = {
        // The first 256 printers Avahi announced are kept, each reached on the page; how many
        // more Avahi announced nobody counted.
        {"huge", "Only the first 256 nearby printers are listed here; there may be more."},
        {"long", "Office Laser"},
        {"silent", "Printers could not be looked for: Avahi did not answer in time"},
        {"errors", "Printers could not be looked for: Avahi reported: EEEE"}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        mirn::testing::CupsDaemon cups;
        ASSERT_TRUE(cups.running()) << cups.error();
        MockSystemBus bus;
        ASSERT_FALSE(bus.address().empty()) << bus.error();
        ASSERT_TRUE(bus.start_service({"/usr/bin/python3", {kHostileService, "avahi", m.mode}},
                                      "org.freedesktop.Avahi"))
            << bus.error();
        testing::RunningApp app;
        ASSERT_TRUE(app.launch(30s, {"MIRN_DEVICE_STATE=", "CUPS_SERVER=" + cups.socket(),
                                     "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()}))
            << app.error();
        const std::string section = "settings.section:printers";
        ASSERT_EQ(testing::finished(app, testing::invoke(app, section, "open", "{}"))["state"],
                  "completed");
        // Answered while the search runs, as the window is asked meanwhile.
        testing::invoke(app, section, "discover", "{}");

        std::vector<Clock::duration> answers;
        bool shown = false;
        const auto started = Clock::now();
        for (int turn = 0; !shown && Clock::now() - started < kFailureShownWithin; ++turn) {
            const auto asked = Clock::now();
            ASSERT_TRUE(app.snapshot().has_value()) << "the window stopped answering";
            answers.push_back(Clock::now() - asked);
            if (turn % 10 == 0) shown = tree_contains(testing::accessibility(app), m.shown);
            std::this_thread::sleep_for(50ms);
        }
        const nlohmann::json page = testing::accessibility(app);
        EXPECT_TRUE(shown) << page_texts(page);
        EXPECT_FALSE(tree_contains(page, "Printer 256"));
        std::ranges::sort(answers);
        EXPECT_LT(answers[answers.size() * 9 / 10], kTypicalAnswer);
        EXPECT_LT(answers.back(), kSlowestAnswer);
        EXPECT_LT(page.dump().size(), kTreeBudget);
        EXPECT_LT(resident_kib(app.pid()), kResidentBudgetKiB);
        EXPECT_TRUE(
            testing::save_frame(app, std::string("settings-window-hostile-avahi-") + m.mode));
    }
}

}  // namespace
}  // namespace settings
