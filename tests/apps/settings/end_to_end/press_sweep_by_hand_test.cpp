// Every page pressed through by hand: each enabled button, switch and list choice of the 22
// pages, by X input in a window on an X server of the test's own, on the simulated device and
// on the services the fixtures start, also while another program holds the preferences' lock and
// with the page's service stopped. Each button and switch is pressed by click, by Space and by
// Return, and each press is held to the rules support/press_sweep.hpp lists: answered near its
// control in words a person reads, the keyboard kept on the page in view, a second click going
// nowhere else, and the page still once nothing is pressed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shared/cups_daemon.hpp"
#include "shared/fake_rfkill.hpp"
#include "shared/mock_bluez.hpp"
#include "shared/mock_nm_joins.hpp"
#include "shared/mock_system_bus.hpp"
#include "shared/pipewire_session.hpp"
#include "shared/xorg_dummy.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/host_calls.hpp"
#include "support/lock_held_now_and_then.hpp"
#include "support/press_sweep.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace press_sweep {

using nlohmann::json;
using testing::SweepFinding;
using testing::SweepPage;
using namespace std::chrono_literals;

// How long a change waits for the preferences' lock in these tests, where a person's waits 10 s.
constexpr std::chrono::milliseconds kLockWait{400};
// Longer than the slowest page's reading of its service every few seconds.
constexpr std::chrono::seconds kStopTakenIn{4};

// The program starts once per group of pages, each group a few hundred presses at most.
enum class Group {
    Network,
    Bluetooth,
    Sync,
    Sound,
    Displays,
    Input,
    Shortcuts,
    Printers,
    Appearance,
    Accessibility,
    Notifications,
    Apps,
    System,
    Accounts,
    Maintenance
};

// What a page speaks to among the services the fixtures start; the sweep stops it and presses
// through the page again.
enum class Service {
    None,
    NetworkManager,
    BlueZ,
    PipeWire,
    XServer,
    Cups,
    UPower,
    Timedated,
    Accounts,
    Bootc
};

struct PageRow {
    Group group;
    SweepPage page;
    Service service = Service::None;
    // Its presses save to the preferences: swept again while another program holds their lock.
    bool saves = false;
    // With its service stopped the page holds nothing to press and says this instead: all it
    // shows is read from the service (levels, switches), and it follows the service's return by
    // itself, so that there is nothing to try again either.
    const char* stopped_says = nullptr;
    // A file of the page's (under the preferences' folder) that other programs change too: on
    // the simulated device, the preferences free, its lock is held a moment every few seconds,
    // so that some of the page's saves wait for it, as they do on a person's machine.
    const char* changed_by_others = nullptr;
};

// The 22 pages in sidebar order; those whose items have removals press them last.
const PageRow kPages[] = {
    {Group::Network, {"network", "Network", true}, Service::NetworkManager},
    {Group::Bluetooth, {"bluetooth", "Bluetooth", true}, Service::BlueZ},
    {Group::Sync, {"devices_sync", "Devices & Sync", true}, Service::None, true},
    {Group::Sound, {"sound", "Sound"}, Service::PipeWire, true,
     "PipeWire is not running on this system"},
    {Group::Displays, {"displays", "Displays"}, Service::XServer, true},
    {Group::Input, {"mouse_keyboard", "Mouse & Keyboard", true}, Service::None, true},
    {Group::Shortcuts, {"keyboard_shortcuts", "Keyboard Shortcuts"}, Service::None, true},
    {Group::Printers, {"printers", "Printers", true}, Service::Cups},
    {Group::Appearance, {"appearance", "Appearance"}, Service::None, true},
    {Group::Accessibility, {"accessibility", "Accessibility"}, Service::None, true},
    {Group::Notifications, {"notifications", "Notifications"}, Service::None, true},
    {Group::Apps, {"default-apps", "Apps & Files"}, Service::None, true},
    {Group::Apps, {"storage", "Storage"}},
    {Group::System, {"power", "Power"}, Service::UPower, true},
    {Group::System, {"time_date", "Time & Date"}, Service::Timedated, true},
    {Group::System, {"users", "Users", true}, Service::Accounts},
    {Group::System, {"region_formats", "Region & Formats"}, Service::None, true},
    {Group::Accounts, {"external_accounts", "External Accounts", true}},
    {Group::Accounts, {"agent_models", "Agent Models", true}, Service::None, true, nullptr,
     "agent-providers.json"},
    {Group::Accounts, {"permissions", "Device Privacy & Security"}},
    {Group::Maintenance, {"updates", "Updates"}, Service::Bootc},
    {Group::Maintenance, {"about", "About"}},
};

// The findings still known, as "page control check": faults of the program this sweep finds,
// each to be mended, never a check let off; the list shrinks as they are. Anything else found
// fails the test. A control ending in '*' stands for every control whose id starts so (items the
// services name anew each run).
struct KnownFault {
    const char* key;
    const char* seen;  // the runs that find it and what they saw

    bool matches(const SweepFinding& finding) const {
        const std::string entry = key;
        const std::size_t first = entry.find(' ');
        const std::size_t last = entry.rfind(' ');
        const std::string control = entry.substr(first + 1, last - first - 1);
        const bool control_matches =
            control.ends_with('*')
                ? finding.control.starts_with(control.substr(0, control.size() - 1))
                : finding.control == control;
        return entry.substr(0, first) == finding.page && control_matches &&
               entry.substr(last + 1) == finding.check;
    }
};
const std::vector<KnownFault> kStillFailing = {
    {"displays display.night_light silent", "simulated, lock held: now and then on a busy machine: no answer by the control (nothing new)"},
};

constexpr const char* kNm = "org.freedesktop.NetworkManager";
constexpr const char* kTimedate = "org.freedesktop.timedate1";
constexpr const char* kUPower = "org.freedesktop.UPower";
constexpr const char* kProfiles = "net.hadess.PowerProfiles";
constexpr const char* kAccounts = "org.freedesktop.Accounts";

// The services the fixtures start, each on a bus or server of the test's own, all at once: Xorg
// with the dummy driver (the window's X server and Displays' outputs), NetworkManager, BlueZ,
// UPower with the power profiles, timedated and AccountsService on a system bus, PipeWire with
// its session manager, and cupsd with one queue.
class LiveServices {
  public:
    explicit LiveServices(const std::filesystem::path& home) : files_(home / "etc") {
        if (!x_.started()) {
            error_ = "Xorg: " + x_.error();
        } else if (bus_.address().empty() || !start_bus_services()) {
            error_ = "system bus: " + bus_.error();
        } else if (!pipewire_->ready()) {
            error_ = "PipeWire: " + pipewire_->error();
        } else if (!cups_.running() || !cups_.add_queue("Office") ||
                   !cups_.make_default("Office")) {
            error_ = "cupsd: " + cups_.error();
        }
    }
    const std::string& error() const { return error_; }
    std::string display() const { return x_.display(); }

    std::vector<std::string> environment() const {
        std::vector<std::string> env = pipewire_->client_environment();
        for (const std::string& entry : kernel_.environment()) env.push_back(entry);
        env.insert(env.end(), {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address(),
                               "CUPS_SERVER=" + cups_.socket(),
                               "MIRN_USER_DATABASE_DIR=" + files_.string(), "USER=dana"});
        return env;
    }

    // Stops what `service` names, as a service that ends or crashes; false when it cannot be.
    bool stop(Service service, testing::RunningApp& app) {
        switch (service) {
            case Service::NetworkManager:
                return bus_.stop_mock(kNm);
            case Service::BlueZ:
                return bus_.stop_mock(mirn::testing::MockBluez::kService);
            case Service::PipeWire:
                pipewire_.reset();
                return true;
            case Service::Cups:
                cups_.stop();
                return true;
            case Service::UPower:
                return bus_.stop_mock(kUPower) && bus_.stop_mock(kProfiles);
            case Service::Timedated:
                return bus_.stop_mock(kTimedate);
            case Service::Accounts:
                return bus_.stop_mock(kAccounts);
            case Service::Bootc:
                app.answer_fake("bootc", "", 1, "error: the update daemon is not running\n");
                return true;
            case Service::XServer:  // the window's own server: stopping it ends the test
            case Service::None:
                return false;
        }
        return false;
    }

  private:
    bool start_bus_services() {
        if (!bus_.start_mock(mirn::testing::MockSystemBus::kNetworkManager, kNm)) return false;
        const std::string wifi =
            bus_.mock_call(kNm, "/org/freedesktop", "AddWiFiDevice", std::string("wlan0"),
                           std::string("wlan0"), std::uint32_t{30});
        int n = 0;
        for (const char* name : {"Kiosk Open", "Loft 5G"}) {
            ++n;
            bus_.mock_call(kNm, "/org/freedesktop", "AddAccessPoint", wifi,
                           "ap" + std::to_string(n), std::string(name),
                           "02:00:00:00:00:0" + std::to_string(n), std::uint32_t{2},
                           std::uint32_t{5180}, std::uint32_t{54000}, std::uint8_t(70 - 10 * n),
                           std::uint32_t{n == 1 ? 0U : 0x100U});
        }
        bus_.mock_call(kNm, "/org/freedesktop", "AddWiFiConnection", wifi, std::string("loft"),
                       std::string("Loft 5G"), std::string("wpa-psk"));
        mirn::testing::mock_joins(bus_, {});

        mirn::testing::MockBluez bluez{bus_};
        if (!bluez.start()) return false;
        bluez.add_adapter("hci0", "Workstation");
        bluez.add_device("hci0", "10:20:30:40:50:01", "Studio Buds");
        bluez.add_device("hci0", "10:20:30:40:50:02", "Desk Keyboard");
        bluez.pair("hci0", "10:20:30:40:50:01", 0x240404);

        if (!bus_.start_mock("upower", kUPower)) return false;
        bus_.mock_call(kUPower, "/org/freedesktop/UPower", "AddDischargingBattery",
                       std::string("battery_BAT0"), std::string("Framework 61Wh"), 64.0,
                       std::int64_t{9000});
        if (!bus_.start_mock("power_profiles_daemon", kProfiles)) return false;

        if (!bus_.start_mock("timedated", kTimedate,
                             R"({"Timezone": "Europe/Berlin", "NTP": true})")) {
            return false;
        }
        bus_.mock_call(kTimedate, "/org/freedesktop/timedate1", "AddMethod", std::string(kTimedate),
                       std::string("ListTimezones"), std::string(), std::string("as"),
                       std::string("ret = ['Asia/Tokyo', 'Europe/Berlin', 'UTC']"));

        std::filesystem::create_directories(files_);
        std::ofstream(files_ / "passwd") << "dana:x:1000:1000:Dana Reyes,,,:/home/dana:/bin/bash\n"
                                            "kim:x:1002:1002:Kim Ito,,,:/home/kim:/bin/bash\n";
        std::ofstream(files_ / "group") << "sudo:x:27:dana\n";
        return bus_.start_mock(
            std::string(MIRN_TEST_FIXTURES) + "/os_actions/accountsservice.py", kAccounts,
            R"({"passwd": ")" + (files_ / "passwd").string() + R"(", "group": ")" +
                (files_ / "group").string() + R"(", "users": [
                {"name": "dana", "full_name": "Dana Reyes", "uid": 1000, "administrator": true},
                {"name": "kim", "full_name": "Kim Ito", "uid": 1002}]})");
    }

    std::filesystem::path files_;
    mirn::testing::XorgDummy x_;
    mirn::testing::MockSystemBus bus_;
    mirn::testing::FakeRfkill kernel_{{{"wlan", false}, {"bluetooth", false}}};
    std::optional<mirn::testing::PipeWireSession> pipewire_{std::in_place};
    mirn::testing::CupsDaemon cups_;
    std::string error_;
};

// systemctl as the fake answers it, but as a machine runs it: a unit's state is told at once,
// and every other change (enable, disable, start, reboot) takes longer than a page takes to
// settle. A press is then judged by what it came to, quick or slow, never by a moment of its
// wait, where its control says it is not done yet and the same press made quicker by another
// way is answered in words.
void slow_every_other_change(const testing::RunningApp& app) {
    const std::filesystem::path fake = app.fakes_folder() / "systemctl";
    std::ofstream(fake) << "#!/bin/sh\n"
                           "dir=${0%/*}\n"
                           "echo \"systemctl $*\" >> \"$dir/calls.log\"\n"
                           "if [ \"$1\" != is-enabled ]; then\n"
                           "  n=$(/bin/cat \"$dir/changes\" 2>/dev/null || echo 0)\n"
                           "  echo $((n + 1)) > \"$dir/changes\"\n"
                           "  [ $((n % 2)) = 0 ] && /bin/sleep 4\n"
                           "fi\n"
                           "/bin/cat \"$dir/systemctl.out\"\n";
}

class PressSweepByHand : public ::testing::Test {
  protected:
    // The program with the keyboard in a window on `display`.
    void start(const std::string& display, const std::vector<std::string>& env) {
        std::vector<std::string> all = env;
        all.push_back(std::string("MIRN_SETTINGS_LOCK_WAIT_MS=") +
                      std::to_string(kLockWait.count()));
        // The system's privilege prompt is never reached: Devices & Sync asks it.
        app_.add_fake("pkexec");
        ASSERT_TRUE(app_.start(display, all)) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        hands_.emplace(display, app_);
        ASSERT_TRUE(hands_->ready());
    }

    // Sweeps the pages of `group` on the simulated device; `locked`: those that save, while
    // another program holds the preferences' locks.
    void sweep_simulated(Group group, bool locked = false) {
        testing::Xvfb x;
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
        // An application's cache, so that Storage offers its cleanup.
        const std::filesystem::path cache =
            app_.home() / ".cache" / "mirn" / "apps" / "org.example.Player";
        std::filesystem::create_directories(cache);
        std::ofstream(cache / "thumbnails.db") << std::string(1'400'000, 'x');
        // Two applications that open text, so that Apps & Files offers a choice.
        testing::install_text_editor(app_, "org.example.Write", "Write");
        testing::install_text_editor(app_, "org.example.Pad", "Pad");
        // Only those: the pages that list applications (Notifications, Apps & Files) list none
        // of the machine's, which come and go with what is installed.
        start(x.display(), {"XDG_DATA_DIRS=" + (app_.home() / "system-data").string()});
        testing::PressSweep sweep(app_, x.display(), locked, kLockWait);
        const std::filesystem::path config = app_.home() / "config" / "mirn";
        for (const PageRow& row : kPages) {
            if (row.group != group || (locked && !row.saves)) continue;
            swept_.insert(row.page.section);
            if (!locked) {
                std::optional<testing::LockHeldNowAndThen> other_program;
                if (row.changed_by_others != nullptr) {
                    other_program.emplace(config / row.changed_by_others);
                }
                judge(sweep.sweep(row.page, "simulated"));
                continue;
            }
            testing::HeldPreferencesLock settings(config / "settings.json");
            testing::HeldPreferencesLock defaults(config / "default-apps.json");
            ASSERT_TRUE(settings.held() && defaults.held());
            judge(sweep.sweep(row.page, "simulated, lock held"));
        }
        std::cout << "presses: " << sweep.presses() << "\n";
        end_before_the_display();
    }

    // Sweeps the pages of `group` that speak to a service on the live services, then each again
    // with its service stopped.
    void sweep_live(Group group) {
        LiveServices services(app_.home());
        ASSERT_TRUE(services.error().empty()) << services.error();
        // The image updates: one staged, one to roll back to (bootc is the test's fake).
        app_.answer_fake("bootc", R"({"status":{"staged":{"version":"43"},
            "rollback":{"image":{"image":{"image":"quay.io/mirn/os:41"}}}}})",
                         0);
        app_.answer_fake("systemctl", "enabled\n", 0);
        slow_every_other_change(app_);
        start(services.display(), services.environment());
        testing::PressSweep sweep(app_, services.display());
        for (const PageRow& row : kPages) {
            if (row.group != group || row.service == Service::None) continue;
            swept_.insert(row.page.section);
            judge(sweep.sweep(row.page, "live"));
            if (services.stop(row.service, app_)) {
                // The page takes the stop in at its next reading: what that changes is its
                // answer to the stop, which the sweep would otherwise learn as a live value and
                // take for no answer when a press brings words to the same place.
                std::this_thread::sleep_for(kStopTakenIn);
                judge_stopped(row, sweep.sweep(row.page, "service stopped"));
            }
        }
        std::cout << "presses: " << sweep.presses() << "\n";
        end_before_the_display();
    }

    // The program ends as a person's session ends it, before the display it was given: a
    // display that goes first ends it through its display's broken connection instead.
    void end_before_the_display() {
        hands_.reset();
        app_.stop();
    }

    // As `judge`; a page that says why it holds nothing to press with its service stopped is
    // held to saying it, in its own words, and nothing else.
    void judge_stopped(const PageRow& row, std::vector<SweepFinding> findings) {
        if (row.stopped_says != nullptr) {
            EXPECT_TRUE(testing::shows_soon(app_, row.stopped_says))
                << row.page.section << ": service stopped, the page does not say \""
                << row.stopped_says << "\"";
            std::erase_if(findings, [](const SweepFinding& f) { return f.check == "none"; });
        }
        judge(findings);
    }

    // Fails on every finding that is not on the list of those still known.
    void judge(const std::vector<SweepFinding>& findings) {
        for (const SweepFinding& finding : findings) {
            const std::string key = finding.page + " " + finding.control + " " + finding.check;
            std::cout << "found: " << key << " | " << finding.detail << "\n";
            bool known = false;
            for (const KnownFault& fault : kStillFailing) {
                if (fault.matches(finding)) {
                    known = true;
                    found_.insert(fault.key);
                }
            }
            if (!known) ADD_FAILURE() << key << ": " << finding.detail;
        }
    }
    // Says which entries of the list for the pages swept this run no longer found, so that
    // whoever mended them takes them off.
    void TearDown() override {
        for (const KnownFault& fault : kStillFailing) {
            const std::string key = fault.key;
            if (swept_.contains(key.substr(0, key.find(' '))) && !found_.contains(key)) {
                std::cout << "not found by this run (seen " << fault.seen << "; mended?): " << key
                          << "\n";
            }
        }
    }

    testing::RunningApp app_;
    std::optional<testing::XHands> hands_;
    std::set<std::string> swept_;  // the pages pressed through
    std::set<std::string> found_;  // the findings, as keys
};

TEST_F(PressSweepByHand, NetworkOnTheSimulatedDevice) { sweep_simulated(Group::Network); }
TEST_F(PressSweepByHand, BluetoothOnTheSimulatedDevice) { sweep_simulated(Group::Bluetooth); }
TEST_F(PressSweepByHand, DevicesAndSyncOnTheSimulatedDevice) { sweep_simulated(Group::Sync); }
TEST_F(PressSweepByHand, SoundOnTheSimulatedDevice) { sweep_simulated(Group::Sound); }
TEST_F(PressSweepByHand, DisplaysOnTheSimulatedDevice) { sweep_simulated(Group::Displays); }
TEST_F(PressSweepByHand, MouseAndKeyboardOnTheSimulatedDevice) { sweep_simulated(Group::Input); }
TEST_F(PressSweepByHand, ShortcutsOnTheSimulatedDevice) { sweep_simulated(Group::Shortcuts); }
TEST_F(PressSweepByHand, PrintersOnTheSimulatedDevice) { sweep_simulated(Group::Printers); }
TEST_F(PressSweepByHand, AppearanceOnTheSimulatedDevice) { sweep_simulated(Group::Appearance); }
TEST_F(PressSweepByHand, AccessibilityOnTheSimulatedDevice) {
    sweep_simulated(Group::Accessibility);
}
TEST_F(PressSweepByHand, NotificationsOnTheSimulatedDevice) {
    sweep_simulated(Group::Notifications);
}
TEST_F(PressSweepByHand, AppsAndStorageOnTheSimulatedDevice) { sweep_simulated(Group::Apps); }
TEST_F(PressSweepByHand, SystemOnTheSimulatedDevice) { sweep_simulated(Group::System); }
TEST_F(PressSweepByHand, AccountsOnTheSimulatedDevice) { sweep_simulated(Group::Accounts); }
TEST_F(PressSweepByHand, MaintenanceOnTheSimulatedDevice) { sweep_simulated(Group::Maintenance); }
TEST_F(PressSweepByHand, DevicesAndSyncUnderTheHeldLock) { sweep_simulated(Group::Sync, true); }
TEST_F(PressSweepByHand, SoundUnderTheHeldLock) { sweep_simulated(Group::Sound, true); }
TEST_F(PressSweepByHand, DisplaysUnderTheHeldLock) { sweep_simulated(Group::Displays, true); }
TEST_F(PressSweepByHand, MouseAndKeyboardUnderTheHeldLock) { sweep_simulated(Group::Input, true); }
TEST_F(PressSweepByHand, ShortcutsUnderTheHeldLock) { sweep_simulated(Group::Shortcuts, true); }
TEST_F(PressSweepByHand, AppearanceUnderTheHeldLock) { sweep_simulated(Group::Appearance, true); }
TEST_F(PressSweepByHand, AccessibilityUnderTheHeldLock) {
    sweep_simulated(Group::Accessibility, true);
}
TEST_F(PressSweepByHand, NotificationsUnderTheHeldLock) {
    sweep_simulated(Group::Notifications, true);
}
TEST_F(PressSweepByHand, AppsUnderTheHeldLock) { sweep_simulated(Group::Apps, true); }
TEST_F(PressSweepByHand, SystemUnderTheHeldLock) { sweep_simulated(Group::System, true); }
TEST_F(PressSweepByHand, AccountsUnderTheHeldLock) { sweep_simulated(Group::Accounts, true); }
TEST_F(PressSweepByHand, NetworkOnTheLiveServices) { sweep_live(Group::Network); }
TEST_F(PressSweepByHand, BluetoothOnTheLiveServices) { sweep_live(Group::Bluetooth); }
TEST_F(PressSweepByHand, SoundOnTheLiveServices) { sweep_live(Group::Sound); }
TEST_F(PressSweepByHand, DisplaysOnTheLiveServices) { sweep_live(Group::Displays); }
TEST_F(PressSweepByHand, PrintersOnTheLiveServices) { sweep_live(Group::Printers); }
TEST_F(PressSweepByHand, SystemOnTheLiveServices) { sweep_live(Group::System); }
TEST_F(PressSweepByHand, MaintenanceOnTheLiveServices) { sweep_live(Group::Maintenance); }

}  // namespace press_sweep
}  // namespace
}  // namespace settings
