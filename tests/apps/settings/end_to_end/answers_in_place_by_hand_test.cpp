// Under a person's hands nothing moves away: pages used by mouse and keys in a window on an X
// server of the test's own. A page built again leaves the view where the person scrolled it; the
// answer to a press shows by the control, wholly inside the window, and the control stays where
// it was pressed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/fake_rfkill.hpp"
#include "shared/mock_bluez.hpp"
#include "shared/mock_system_bus.hpp"
#include "shared/pipewire_session.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace answers_in_place {

using mirn::testing::MockSystemBus;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr double kWindowHeight = 800.0;
constexpr const char* kNm = "org.freedesktop.NetworkManager";

double top(const json& node) { return node["bounds"][1].get<double>(); }
double bottom(const json& node) { return node["bounds"][3].get<double>(); }
// Whether the node lies wholly inside the window, where the person sees it.
bool in_window(const json& node) {
    return node.is_object() && top(node) >= 0.0 && bottom(node) <= kWindowHeight;
}

class AnswersInPlace : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start"; }

    // The program on the test's X server with the keyboard, showing `section`.
    void start(const std::vector<std::string>& env, const std::string& section) {
        ASSERT_TRUE(app_.start(x_.display(), env)) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        const json opened = testing::finished(
            app_, testing::invoke(app_, "settings.section:" + section, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
    }

    // NetworkManager on `bus` with a Wi-Fi adapter that sees the secured `networks`, strongest
    // first; then the program on that bus, showing Network. The access points' objects.
    std::vector<std::string> start_on_networkmanager(MockSystemBus& bus,
                                                     const std::vector<std::string>& networks) {
        std::vector<std::string> points;
        EXPECT_FALSE(bus.address().empty()) << bus.error();
        if (!bus.start_mock(MockSystemBus::kNetworkManager, kNm)) {
            ADD_FAILURE() << bus.error();
            return points;
        }
        const std::string wifi = bus.mock_call(kNm, "/org/freedesktop", "AddWiFiDevice",
                                               std::string("wlan0"), std::string("wlan0"),
                                               std::uint32_t{30});
        for (std::size_t i = 0; i < networks.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            points.push_back(bus.mock_call(
                kNm, "/org/freedesktop", "AddAccessPoint", wifi, "ap" + n, networks[i],
                "02:00:00:00:00:0" + n, std::uint32_t{2}, std::uint32_t{5180},
                std::uint32_t{54000}, std::uint8_t(80 - 10 * i), std::uint32_t{0x100}));
        }
        std::vector<std::string> env = kernel_.environment();
        env.push_back("MIRN_DEVICE_STATE=");
        env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + bus.address());
        start(env, "network");
        EXPECT_TRUE(testing::shows_soon(app_, networks.back()));
        return points;
    }

    json tree() { return testing::accessibility(app_); }
    json node(const std::string& id) { return testing::node_with_id(tree(), id); }
    // The text of the window that holds `words`, once one does; null when none does.
    json text_saying(const std::string& words) {
        json found;
        testing::becomes([&] {
            auto shown = testing::find_node(tree(), [&](const json& n) {
                return n["label"].get<std::string>().find(words) != std::string::npos;
            });
            if (shown) found = *shown;
            return shown.has_value();
        });
        return found;
    }
    // The wheel over the page, `notches` towards the top (negative: towards the foot).
    void wheel_up(int notches) {
        for (int i = 0; i < std::abs(notches); ++i) {
            ASSERT_TRUE(x_.xdotool({"search", "--name", std::string("^") + testing::kWindowTitle + "$",
                                    "mousemove", "--window", "%1", "900", "400", "click",
                                    notches > 0 ? "4" : "5"}));
            std::this_thread::sleep_for(60ms);
        }
    }
    // The control `id` once the page shows it, brought into the window with the wheel; null
    // when it never shows there.
    json reached(const std::string& id) {
        EXPECT_TRUE(testing::becomes([&] { return node(id).is_object(); })) << tree();
        return hands_.reach(id).value_or(json());
    }
    // The answer lies wholly in the window, under the control it answers.
    static void expect_under(const json& answer, const json& control) {
        EXPECT_TRUE(in_window(answer)) << answer;
        EXPECT_GE(top(answer), bottom(control)) << answer << control;
    }
    // Tab until the control `id` has the keyboard; whether it came to have it.
    bool tab_to(const std::string& id) {
        for (int presses = 0; presses < 30; ++presses) {
            if (node(id)["states"]["focused"] == true) return true;
            if (!hands_.keys({"Tab"})) return false;
            std::this_thread::sleep_for(100ms);
        }
        return node(id)["states"]["focused"] == true;
    }

    mirn::testing::FakeRfkill kernel_{{{"wlan", false}}};
    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::XHands hands_{x_.display(), app_};
};

// Network is built again as the access points' strengths change. A person who pressed a control
// far down and then scrolled up to read stays where they scrolled.
TEST_F(AnswersInPlace, APageBuiltAgainLeavesTheViewWhereThePersonScrolledIt) {
    MockSystemBus bus;
    const std::vector<std::string> points = start_on_networkmanager(bus, {"Loft 5G"});
    ASSERT_EQ(points.size(), 1U);
    const std::string& loft = points[0];

    // The hotspot's field far down takes the keyboard; the wheel then goes back up the page.
    const std::string field = "network.hotspot.password";
    ASSERT_TRUE(hands_.click(field));
    ASSERT_TRUE(testing::becomes([&] { return node(field)["states"]["focused"] == true; }));
    wheel_up(10);
    std::this_thread::sleep_for(300ms);
    const json left = node(field);
    ASSERT_GT(top(left), kWindowHeight) << left;

    // The strength moves between one bar and four, every half second for three seconds.
    for (int step = 0; step < 6; ++step) {
        bus.mock_call(kNm, loft, "UpdateProperties",
                      std::string("org.freedesktop.NetworkManager.AccessPoint"),
                      std::map<std::string, sdbus::Variant>{
                          {"Strength", sdbus::Variant(std::uint8_t(step % 2 == 0 ? 15 : 90))}});
        std::this_thread::sleep_for(500ms);
    }
    const json after = node(field);
    EXPECT_DOUBLE_EQ(top(after), top(left)) << after;
    EXPECT_EQ(after["states"]["focused"], true);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-scrolled-up-while-rebuilt"));
}

// Connect on a secured network asks for its password under the network's own row: the rows
// above it and the button pressed stay where they were.
TEST_F(AnswersInPlace, APasswordIsAskedForUnderTheNetworksRow) {
    MockSystemBus bus;
    ASSERT_EQ(start_on_networkmanager(bus, {"Kiosk", "Loft 5G", "Attic"}).size(), 3U);
    std::this_thread::sleep_for(500ms);
    const json kiosk = node("settings.network.connect.Kiosk");
    const json attic = node("settings.network.connect.Attic");
    ASSERT_TRUE(in_window(attic)) << tree();

    ASSERT_TRUE(hands_.click("settings.network.connect.Attic"));
    const json asked = text_saying("Enter the password for Attic");
    ASSERT_TRUE(asked.is_object()) << tree();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(node("settings.network.connect.Kiosk")["bounds"], kiosk["bounds"]);
    const json pressed = node("settings.network.connect.Attic");
    EXPECT_DOUBLE_EQ(top(pressed), top(attic)) << pressed;  // now "Cancel", on the same line
    expect_under(text_saying("Enter the password for Attic"), pressed);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-password-asked"));
}

// Bluetooth says what its switch and its rows' buttons came to under the control pressed, and
// moves nothing above it: the switch's answer heads the card, right under the switch, with the
// rows making room under it; a row's stands in that row.
TEST_F(AnswersInPlace, BluetoothAnswersMoveNoRowAbove) {
    MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    mirn::testing::MockBluez bluez{bus};
    ASSERT_TRUE(bluez.start()) << bus.error();
    bluez.add_adapter("hci0", "Workstation");
    bluez.add_device("hci0", "10:20:30:40:50:01", "Studio Buds");
    bluez.add_device("hci0", "10:20:30:40:50:02", "Desk Keyboard");
    bluez.add_device("hci0", "10:20:30:40:50:03", "Garden Speaker");
    bluez.pair("hci0", "10:20:30:40:50:01", 0x240404);
    bluez.connect("hci0", "10:20:30:40:50:01", "/org/bluez/hci0/dev_10_20_30_40_50_01");
    bluez.pair("hci0", "10:20:30:40:50:02", 0x2540);
    start({"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()}, "bluetooth");
    ASSERT_TRUE(testing::shows_soon(app_, "Garden Speaker"));
    std::this_thread::sleep_for(500ms);
    const std::string buds = "settings.bluetooth.details.dev_10_20_30_40_50_01";
    const std::string keyboard = "settings.bluetooth.details.dev_10_20_30_40_50_02";
    ASSERT_TRUE(in_window(node(buds))) << tree();
    const json toggle = node("bluetooth.toggle");

    for (const char* said : {"Bluetooth is off.", "Bluetooth is on."}) {
        SCOPED_TRACE(said);
        ASSERT_TRUE(hands_.click("bluetooth.toggle"));
        const json answer = text_saying(said);
        ASSERT_TRUE(answer.is_object()) << tree();
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(node("bluetooth.toggle")["bounds"], toggle["bounds"]);
        expect_under(text_saying(said), toggle);
        EXPECT_GE(top(node(buds)), bottom(text_saying(said)));
    }
    const json first = node(buds);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth-turned-on"));

    // A row's answer shows in the row pressed: the rows above stay, the row stays.
    ASSERT_TRUE(testing::becomes([&] { return node(keyboard).is_object(); }));
    const json second = node(keyboard);
    ASSERT_TRUE(hands_.click("settings.bluetooth.connect.dev_10_20_30_40_50_02"));
    ASSERT_TRUE(testing::becomes([&] {
        return testing::find_node(tree(), [](const json& n) {
                   const std::string label = n["label"].get<std::string>();
                   return label != "Desk Keyboard" && label.find("Desk Keyboard") != std::string::npos;
               }).has_value();
    })) << tree();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(node(buds)["bounds"], first["bounds"]);
    EXPECT_EQ(node(keyboard)["bounds"], second["bounds"]);
    const auto row_answer = testing::find_node(tree(), [](const json& n) {
        const std::string label = n["label"].get<std::string>();
        return label != "Desk Keyboard" && label.find("Desk Keyboard") != std::string::npos;
    });
    ASSERT_TRUE(row_answer);
    EXPECT_GT(top(*row_answer), bottom(second)) << *row_answer;
    EXPECT_TRUE(in_window(*row_answer)) << *row_answer;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth-row-answered"));
}

// A user name AccountsService cannot take is refused under the Add form: Create stays under the
// pointer.
TEST_F(AnswersInPlace, TheAddFormsRefusalShowsUnderItAndCreateStays) {
    MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    const std::filesystem::path files = app_.home() / "etc";
    std::filesystem::create_directories(files);
    std::ofstream(files / "passwd") << "dana:x:1000:1000:Dana Reyes,,,:/home/dana:/bin/bash\n";
    std::ofstream(files / "group") << "sudo:x:27:dana\n";
    ASSERT_TRUE(bus.start_mock(
        std::string(MIRN_TEST_FIXTURES) + "/os_actions/accountsservice.py",
        "org.freedesktop.Accounts",
        R"({"passwd": ")" + (files / "passwd").string() + R"(", "group": ")" +
            (files / "group").string() +
            R"(", "users": [{"name": "dana", "full_name": "Dana Reyes", "uid": 1000,
                             "administrator": true}]})"))
        << bus.error();
    start({"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(),
           "MIRN_USER_DATABASE_DIR=" + files.string(), "USER=dana"},
          "users");
    ASSERT_TRUE(testing::shows_soon(app_, "Dana Reyes"));
    ASSERT_TRUE(hands_.click("settings.users.add"));
    ASSERT_TRUE(testing::becomes([&] { return node("settings.users.save").is_object(); }));
    ASSERT_TRUE(hands_.click("users.form.full_name"));
    ASSERT_TRUE(hands_.type("Ada Byron"));
    ASSERT_TRUE(hands_.click("users.form.username"));
    ASSERT_TRUE(hands_.type("Ada Byron"));
    ASSERT_TRUE(hands_.click("users.form.password"));
    ASSERT_TRUE(hands_.type("correct horse 1"));
    const json create = node("settings.users.save");
    ASSERT_TRUE(hands_.click("settings.users.save"));
    ASSERT_TRUE(text_saying("is not a valid user name").is_object()) << tree();
    std::this_thread::sleep_for(300ms);
    const json after = node("settings.users.save");
    EXPECT_EQ(after["bounds"], create["bounds"]);
    expect_under(text_saying("is not a valid user name"), after);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-users-form-refused"));
}

// A Continuity switch hands the policy to the system's helper: how that goes is said beside the
// switch, and every switch stays where it was for the next click.
TEST_F(AnswersInPlace, ASwitchesAnswerLeavesTheOtherSwitchesInPlace) {
    start({"MIRN_DEVICE_STATE="}, "devices_sync");
    const std::string master = "device_mesh.continuity.enabled";
    ASSERT_TRUE(reached(master).is_object());
    // Every switch of the page, where it is before the press.
    std::map<std::string, json> switches;
    testing::each_node(tree(), [&](const json& n) {
        if (!n.contains("id") || !n["id"].is_string()) return;
        const std::string id = n["id"].get<std::string>();
        if (id.starts_with("device_mesh.continuity.")) switches[id] = n["bounds"];
    });
    ASSERT_GT(switches.size(), 2U);
    ASSERT_TRUE(hands_.click(master));
    // The choice is stored; the system's helper is missing here, which the answer says.
    const auto says_setup = [](const json& n) {
        return n["label"].get<std::string>().starts_with(
            "Saved on this device; could not start system setup");
    };
    ASSERT_TRUE(testing::becomes([&] { return testing::find_node(tree(), says_setup).has_value(); }))
        << tree();
    std::this_thread::sleep_for(300ms);
    const json now = tree();
    for (const auto& [id, bounds] : switches) {
        EXPECT_EQ(testing::node_with_id(now, id)["bounds"], bounds) << id;
    }
    const auto answer = testing::find_node(now, says_setup);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(in_window(*answer)) << *answer;
    // On the pressed switch's own line.
    const json pressed = testing::node_with_id(now, master);
    EXPECT_LT(top(*answer), bottom(pressed)) << *answer << pressed;
    EXPECT_GT(bottom(*answer), top(pressed)) << *answer << pressed;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-devices-sync-switch-answered"));
}

// A tool that is not installed is said under its button, wholly in the window, even when the
// button sits at the window's foot.
TEST_F(AnswersInPlace, AToolThatIsNotInstalledIsSaidInView) {
    start({}, "permissions");
    const std::string button = "open-workspace-privacy";
    ASSERT_TRUE(testing::becomes([&] { return node(button).is_object(); }));
    // The keyboard brings the button in at the foot of the window.
    ASSERT_TRUE(tab_to(button));
    const json pressed = node(button);
    ASSERT_GT(bottom(pressed), kWindowHeight - 40.0) << pressed;
    ASSERT_TRUE(hands_.keys({"space"}));
    const json said = text_saying("The workspace tool is not installed");
    ASSERT_TRUE(said.is_object()) << tree();
    std::this_thread::sleep_for(300ms);
    expect_under(text_saying("The workspace tool is not installed"), node(button));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-privacy-tool-not-installed"));
}

// A pairing button at the window's foot, pressed from the keyboard: it rests while its search
// runs and says what came of it by it, in the window, and stays where it was pressed.
TEST_F(AnswersInPlace, APairingButtonAtTheWindowsFootStaysAndSaysWhatCameOfIt) {
    start({}, "devices_sync");
    for (const std::string button :
         {"device_mesh.approve_personal_device", "device_mesh.approve_enrollment"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(testing::becomes([&] { return node(button).is_object(); }));
        ASSERT_TRUE(tab_to(button));
        const json pressed = node(button);
        ASSERT_GT(bottom(pressed), kWindowHeight - 100.0) << pressed;
        ASSERT_TRUE(hands_.keys({"space"}));
        ASSERT_TRUE(testing::becomes([&] { return node(button)["states"]["enabled"] == true; }));
        const json said = text_saying("Could not start nearby discovery");
        ASSERT_TRUE(said.is_object()) << tree();
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(node(button)["bounds"], pressed["bounds"]);
        EXPECT_TRUE(in_window(text_saying("Could not start nearby discovery")));
        EXPECT_TRUE(testing::save_frame(app_, "settings-window-devices-sync-pairing-answered"));
    }
}

// A zone chosen while a refusal stands above the zone list, under a lock another program held:
// the choice ends an operation, the section is built anew and reads the time service before it
// shows its controls again, and the refusal above goes. The list stays where it was chosen.
TEST_F(AnswersInPlace, AZoneChosenUnderARefusalAboveItStaysWhereItWasChosen) {
    start({"MIRN_SETTINGS_LOCK_WAIT_MS=400"}, "time_date");
    ASSERT_TRUE(testing::becomes([&] { return node("time.timezone").is_object(); }));
    const std::filesystem::path config = app_.home() / "config" / "mirn";
    std::filesystem::create_directories(config);
    const int other = ::open((config / "settings.json.lock").c_str(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    ASSERT_TRUE(hands_.click("time.h24"));
    const json refusal = text_saying("another program is changing the");
    ::close(other);
    ASSERT_TRUE(refusal.is_object()) << tree();
    const json before = node("time.timezone");
    const std::string zone = before.value("value", json("")).dump();
    ASSERT_TRUE(hands_.click("time.timezone"));
    ASSERT_TRUE(hands_.keys({"Down", "Return"}));
    ASSERT_TRUE(testing::becomes([&] {
        const json now = node("time.timezone");
        return now.is_object() && now.value("value", json("")).dump() != zone;
    })) << tree();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(node("time.timezone")["bounds"], before["bounds"]);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-time-zone-chosen-under-refusal"));
}

// fwupd is not running: "Try again" stays under the pointer and its answer shows by it.
TEST_F(AnswersInPlace, TryAgainStaysUnderThePointerAndItsAnswerShowsByIt) {
    start({"MIRN_DEVICE_STATE="}, "updates");
    const std::string button = "settings.updates.firmware.refresh";
    const json before = reached(button);
    ASSERT_TRUE(before.is_object());
    ASSERT_TRUE(hands_.click(button));
    ASSERT_TRUE(text_saying("Firmware metadata could not be refreshed").is_object()) << tree();
    std::this_thread::sleep_for(300ms);
    const json after = node(button);
    EXPECT_DOUBLE_EQ(top(after), top(before)) << after;
    expect_under(text_saying("Firmware metadata could not be refreshed"), after);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-updates-try-again-answered"));
}

// The microphone test's button stays where it was pressed as it turns into "Stop test".
TEST_F(AnswersInPlace, TheMicrophoneTestStopsWhereItStarted) {
    mirn::testing::PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    std::vector<std::string> env = pipewire.client_environment();
    env.emplace_back("MIRN_DEVICE_STATE=");
    start(env, "sound");
    const std::string button = "settings.audio.mic_test";
    const json before = reached(button);
    ASSERT_EQ(before["label"], "Test microphone") << before;
    ASSERT_TRUE(hands_.click(button));
    ASSERT_TRUE(testing::becomes([&] { return node(button)["label"] == "Stop test"; })) << tree();
    const json stop = node(button);
    EXPECT_EQ(stop["bounds"], before["bounds"]);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-sound-microphone-test-running"));
    // Pressed again where it is, it stops.
    ASSERT_TRUE(hands_.click(button));
    EXPECT_TRUE(testing::becomes([&] { return node(button)["label"] == "Test microphone"; }));
    EXPECT_EQ(node(button)["bounds"], before["bounds"]);
}

// Another program holds the file a press saves to: the press is refused once the wait for it
// runs out. The refusal stands by the control pressed, wholly in the window, and the control stays
// where it was: once the other program lets go, a second click at the same place presses the
// same control again and does what it says.
TEST_F(AnswersInPlace, ASecondClickAfterARefusalUnderAHeldLockPressesTheSameControl) {
    const std::filesystem::path config = app_.home() / "config" / "mirn";
    // What every refusal of a held file says, whichever words the page puts before it.
    constexpr const char* kHeld = "another program is changing the";
    struct Case {
        const char* section;
        const char* control;
        std::filesystem::path locked;  // the file whose lock the other program holds
        const char* refused;           // words of the refusal
        // The press, and what the second one at the same place shows once it landed there.
        std::function<bool()> press;
        std::function<bool()> pressed_again;
    };
    // A switch's state, none while the page has no such switch: a busy machine may read the
    // tree while the page is rebuilt after the click.
    const auto checked = [&](const char* id) -> std::optional<bool> {
        const json found = node(id);
        if (!found.is_object() || !found["states"].is_object()) return std::nullopt;
        return found["states"].value("checked", false);
    };
    const auto switch_case = [&](const char* section, const char* id, const char* refused) {
        auto before = std::make_shared<std::optional<bool>>();
        return Case{section, id, config / "settings.json", refused,
                    [this, id, before, checked] {
                        *before = checked(id);
                        return before->has_value() && hands_.click(id);
                    },
                    [id, before, checked] {
                        return testing::becomes([&] {
                            const std::optional<bool> now = checked(id);
                            return now && *now != **before;
                        });
                    }};
    };
    const Case cases[] = {
        switch_case("time_date", "time.h24", kHeld),
        switch_case("accessibility", "a11y.visual_alerts", kHeld),
        Case{"region_formats", "region.currency", config / "settings.json", kHeld,
             [this] {
                 return hands_.click("region.currency") && hands_.type("GBP") &&
                        hands_.keys({"Return"});
             },
             [this] {
                 // The list the second click opened takes the typed choice.
                 return hands_.type("EUR") && hands_.keys({"Return"}) &&
                        testing::becomes([&] { return node("region.currency")["value"] == "EUR"; });
             }},
        Case{"agent_models", "agent-models-add-anthropic", config / "agent-providers.json",
             "another program is changing",
             [this] { return hands_.click("agent-models-add-anthropic"); },
             [this] {
                 return testing::becomes(
                     [&] { return node("agent-models-api-key-anthropic").is_object(); });
             }},
    };
    // A save waits 2 s for the other program, where a person's waits 10: the refusal is the same.
    start({"MIRN_SETTINGS_LOCK_WAIT_MS=2000"}, cases[0].section);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        const json opened = testing::finished(
            app_, testing::invoke(app_, std::string("settings.section:") + c.section, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
        const json before = reached(c.control);
        ASSERT_TRUE(before.is_object()) << tree();
        const std::optional<testing::XHands::Point> centre = hands_.centre_of(c.control);
        ASSERT_TRUE(centre);

        std::filesystem::create_directories(c.locked.parent_path());
        const int other = ::open((c.locked.string() + ".lock").c_str(),
                                 O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        ASSERT_TRUE(c.press());
        json refusal;
        // However long a busy machine takes to say it: the lock is held until it is said.
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!refusal.is_object() && std::chrono::steady_clock::now() < deadline) {
            if (auto found = testing::find_node(tree(), [&](const json& n) {
                    return n["role"] == "text" && n["label"].is_string() &&
                           n["label"].get<std::string>().find(c.refused) != std::string::npos;
                })) {
                refusal = *found;
            }
            std::this_thread::sleep_for(50ms);
        }
        ::close(other);
        ASSERT_TRUE(refusal.is_object()) << tree();
        std::this_thread::sleep_for(300ms);
        const json after = node(c.control);
        EXPECT_EQ(after["bounds"], before["bounds"]) << "the control moved under the pointer";
        EXPECT_TRUE(in_window(refusal)) << refusal;
        EXPECT_TRUE(top(refusal) >= bottom(after) || bottom(refusal) <= top(after)) << refusal;
        EXPECT_TRUE(testing::save_frame(app_, std::string("settings-window-refused-under-lock-") +
                                                  c.section));

        ASSERT_TRUE(hands_.click_at(centre->x, centre->y));
        EXPECT_TRUE(c.pressed_again()) << tree();
    }
}

// A change pressed under another program's lock is refused after the person opened another page:
// that page neither moves nor says it, and back on the page where it was pressed the refusal stands
// by the control, naming it by its label, once.
TEST_F(AnswersInPlace, ARefusalThatComesOnAnotherPageWaitsForThePageItWasPressedOn) {
    const std::filesystem::path settings = app_.home() / "config" / "mirn" / "settings.json";
    struct Case {
        const char* section;
        const char* title;
        const char* control;
        const char* elsewhere;
        const char* elsewhere_title;
    };
    const Case cases[] = {
        {"accessibility", "Accessibility", "a11y.reduce_motion", "appearance", "Appearance"},
        {"time_date", "Time & Date", "time.h24", "region_formats", "Region & Formats"},
    };
    // The refusal comes this long after the press: time enough to open another page first.
    start({"MIRN_SETTINGS_LOCK_WAIT_MS=1500"}, cases[0].section);
    const auto open = [&](const char* section, const char* title) {
        const json opened = testing::finished(
            app_, testing::invoke(app_, std::string("settings.section:") + section, "open", "{}"));
        EXPECT_EQ(opened["state"], "completed") << opened;
        return testing::settled_page(app_, title).value_or(json());
    };
    // Every control and text of a tree, by id or words, with where it stands.
    const auto places = [](const json& tree) {
        std::map<std::string, json> at;
        testing::each_node(tree, [&](const json& node) {
            const std::string name =
                node["id"].is_string() ? node["id"].get<std::string>() : node.value("label", "");
            if (!name.empty()) at.emplace(name, node["bounds"]);
        });
        return at;
    };
    const auto refusals = [](const json& tree) {
        std::vector<json> said;
        testing::each_node(tree, [&](const json& node) {
            const std::string label = node.value("label", "");
            if (node["role"] == "text" && (label.find("not saved") != std::string::npos ||
                                           label.find("not changed") != std::string::npos ||
                                           label.find("not done") != std::string::npos)) {
                said.push_back(node);
            }
        });
        return said;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        ASSERT_FALSE(open(c.section, c.title).is_null());
        const json control = reached(c.control);
        ASSERT_TRUE(control.is_object()) << tree();
        const std::string label = control["label"].get<std::string>();

        std::filesystem::create_directories(settings.parent_path());
        const int other =
            ::open((settings.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        ASSERT_TRUE(hands_.click(c.control));
        const json elsewhere = open(c.elsewhere, c.elsewhere_title);
        ASSERT_FALSE(elsewhere.is_null());
        // The lock's wait runs out meanwhile and the change is refused.
        std::this_thread::sleep_for(2500ms);
        const json after = testing::settled_page(app_, c.elsewhere_title).value_or(json());
        ::close(other);
        EXPECT_TRUE(refusals(after).empty())
            << "said on a page where nothing was pressed: " << refusals(after).front();
        EXPECT_EQ(places(after), places(elsewhere)) << "the other page moved";

        ASSERT_FALSE(open(c.section, c.title).is_null());
        json refusal;
        ASSERT_TRUE(testing::becomes([&] {
            const std::vector<json> said = refusals(tree());
            if (said.size() == 1) refusal = said.front();
            return said.size() == 1;
        })) << "the refusal is not said once on its page";
        const std::string words = refusal.value("label", "");
        EXPECT_NE(words.find('"' + label + '"'), std::string::npos) << words;
        EXPECT_EQ(words.find(c.control), std::string::npos) << words;
        const json shown = node(c.control);
        EXPECT_TRUE(in_window(refusal)) << refusal;
        EXPECT_TRUE(top(refusal) >= bottom(shown) || bottom(refusal) <= top(shown))
            << refusal << shown;
        EXPECT_LE(std::min(std::abs(top(refusal) - bottom(shown)),
                           std::abs(top(shown) - bottom(refusal))),
                  80.0)
            << "not by its control: " << refusal << shown;
        EXPECT_TRUE(testing::save_frame(
            app_, std::string("settings-window-refused-elsewhere-") + c.section));
    }
}

}  // namespace answers_in_place
}  // namespace
}  // namespace settings
