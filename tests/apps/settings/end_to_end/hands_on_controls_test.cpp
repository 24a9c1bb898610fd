// The real program in an X server of the test's own, operated as a person does: presses, drags
// and keys that the X server delivers at the places the accessibility tree gives, against the
// services of the fixtures (PipeWire with its session manager, timedated on a private bus).
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/mock_system_bus.hpp"
#include "shared/pipewire_session.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {

using mirn::testing::MockSystemBus;
using mirn::testing::PipeWireSession;
using nlohmann::json;

constexpr double kKnobRadius = 8.0;  // the slider's knob, in window units

class HandsOnControls : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start"; }

    // Starts the program on the test's X server and gives it the keyboard, then opens `section`.
    void start(const std::vector<std::string>& env, const std::string& section) {
        ASSERT_TRUE(app_.start(x_.display(), env)) << app_.error();
        ASSERT_TRUE(app_.wait_ready()) << app_.error();
        ASSERT_TRUE(x_.focus_window(testing::kWindowTitle));
        const json opened = testing::finished(
            app_, testing::invoke(app_, "settings.section:" + section, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
    }

    // The node with that id once `ready` accepts it (10 s at most); null when it never did.
    json node_when(const std::string& id, const std::function<bool(const json&)>& ready) {
        json found;
        testing::becomes([&] {
            found = testing::node_with_id(testing::accessibility(app_), id);
            return found.is_object() && ready(found);
        });
        return found.is_object() && ready(found) ? found : json();
    }
    // The node with that id once the page has stood still for five readings 20 ms apart (6 s at
    // most); null when it is not shown.
    json settled_node(const std::string& id) {
        const std::optional<json> tree = testing::settled_page(app_, kTimeAndDate);
        return tree ? testing::node_with_id(*tree, id) : json();
    }
    // A slider's value as the page shows it; -1 while it shows none.
    double slider_value(const std::string& id) {
        const json node = testing::node_with_id(testing::accessibility(app_), id);
        if (!node.is_object() || !node["value"].is_string()) return -1.0;
        return std::stod(node["value"].get<std::string>());
    }

    // The X server's pointer to (x, y) of the window, in window units.
    void pointer_to(double x, double y) {
        ASSERT_TRUE(x_.xdotool({"search", "--name", std::string("^") + testing::kWindowTitle + "$",
                                "mousemove", "--window", "%1", std::to_string(std::lround(x)),
                                std::to_string(std::lround(y))}));
    }
    void button(bool down) { ASSERT_TRUE(x_.xdotool({down ? "mousedown" : "mouseup", "1"})); }
    void keys(const std::vector<std::string>& names, int delay_ms) {
        std::vector<std::string> args{"key", "--delay", std::to_string(delay_ms)};
        args.insert(args.end(), names.begin(), names.end());
        ASSERT_TRUE(x_.xdotool(args));
    }

    // Where on a slider's track `share` of its range lies, from the node's bounds.
    static std::pair<double, double> on_track(const json& slider, double share) {
        const json& b = slider["bounds"];
        const double left = b[0].get<double>() + kKnobRadius;
        const double right = b[2].get<double>() - kKnobRadius;
        return {left + share * (right - left), (b[1].get<double>() + b[3].get<double>()) / 2.0};
    }
    // Presses the slider's knob where its value stands, drags it to `share` in `steps` moves
    // `pause` apart, and lets go there.
    void drag(const json& slider, double share, int steps, std::chrono::milliseconds pause) {
        const double from = std::stod(slider["value"].get<std::string>());
        auto [x, y] = on_track(slider, from);
        pointer_to(x, y);
        button(true);
        for (int step = 1; step <= steps; ++step) {
            std::this_thread::sleep_for(pause);
            const auto [to_x, to_y] = on_track(slider, from + (share - from) * step / steps);
            pointer_to(to_x, to_y);
        }
        button(false);
    }

    // timedated on a private system bus, in UTC, listing `zones` (a Python list's items); then
    // the program on that bus, showing Time & Date.
    void start_on_timedated(MockSystemBus& bus, const std::string& zones) {
        ASSERT_FALSE(bus.address().empty()) << bus.error();
        ASSERT_TRUE(bus.start_mock("timedated", kTimedate, R"({"Timezone": "UTC", "NTP": true})"))
            << bus.error();
        bus.proxy(kTimedate, kTimedatePath)
            ->callMethod("AddMethod")
            .onInterface(MockSystemBus::kMock)
            .withArguments(std::string(kTimedate), std::string("ListTimezones"), std::string(),
                           std::string("as"), "ret = [" + zones + "]");
        start({"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()}, "time_date");
    }
    // Whether timedated's zone becomes `zone` within 10 s.
    static bool zone_becomes(MockSystemBus& bus, const std::string& zone) {
        return PipeWireSession::wait_for(
            [&] {
                const sdbus::Variant value = bus.proxy(kTimedate, kTimedatePath)
                                                 ->getProperty("Timezone")
                                                 .onInterface(kTimedate);
                return value.get<std::string>() == zone;
            },
            std::chrono::seconds(10));
    }

    static constexpr const char* kTimeAndDate = "Time & Date";
    static constexpr const char* kTimedate = "org.freedesktop.timedate1";
    static constexpr const char* kTimedatePath = "/org/freedesktop/timedate1";
    testing::Xvfb x_;
    testing::RunningApp app_;
};

// The output volume as PipeWire's own tool reads it; -1 when it does not answer.
double wpctl_volume(PipeWireSession& pipewire) {
    const std::string line = pipewire.wpctl({"get-volume", "@DEFAULT_AUDIO_SINK@"});
    const auto at = line.find("Volume: ");
    return at == std::string::npos ? -1.0 : std::stod(line.substr(at + 8));
}

TEST_F(HandsOnControls, TheVolumeFollowsADragAndQuickKeysAllLand) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    (void)pipewire.wpctl({"set-volume", "@DEFAULT_AUDIO_SINK@", "0.8"});
    std::vector<std::string> env = pipewire.client_environment();
    env.emplace_back("MIRN_DEVICE_STATE=");
    start(env, "sound");
    json volume = node_when("audio.volume", [](const json& node) {
        return node["value"].is_string() &&
               std::abs(std::stod(node["value"].get<std::string>()) - 0.8) < 0.001 &&
               node["states"]["enabled"] == true;
    });
    ASSERT_TRUE(volume.is_object()) << testing::accessibility(app_).dump();

    // From 80 % to 30 % in ten steps: the device follows while the knob moves, and ends where
    // the slider stands.
    drag(volume, 0.3, 10, std::chrono::milliseconds(30));
    EXPECT_TRUE(PipeWireSession::wait_for([&] { return std::abs(wpctl_volume(pipewire) - 0.3) < 0.015; },
                                          std::chrono::seconds(10)))
        << wpctl_volume(pipewire);
    // The page shows the device's own reading, which comes after the device has it: on a machine
    // busier than its cores an earlier step's reading may still stand for a moment.
    EXPECT_TRUE(PipeWireSession::wait_for(
        [&] { return std::abs(slider_value("audio.volume") - 0.3) < 0.015; },
        std::chrono::seconds(10)))
        << slider_value("audio.volume");
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-sound-volume-dragged"));

    // A click on the middle of the track, then Left six times in quick succession: every press
    // lands, and the slider shows what the device has.
    volume = node_when("audio.volume", [](const json& node) { return node["value"].is_string(); });
    const auto [x, y] = on_track(volume, 0.5);
    pointer_to(x, y);
    button(true);
    button(false);
    keys({"Left", "Left", "Left", "Left", "Left", "Left"}, 15);
    EXPECT_TRUE(PipeWireSession::wait_for(
        [&] { return std::abs(wpctl_volume(pipewire) - 0.44) < 0.011; }, std::chrono::seconds(10)))
        << wpctl_volume(pipewire);
    // Nothing more arrives later.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double device = wpctl_volume(pipewire);
    EXPECT_NEAR(device, 0.44, 0.011);
    EXPECT_NEAR(slider_value("audio.volume"), device, 0.006);
}

TEST_F(HandsOnControls, TheKeyRepeatSliderFollowsADragAndKeepsWhereItWasLeft) {
    start({}, "mouse_keyboard");
    json repeat = node_when("input.key_repeat", [](const json& node) {
        return node["value"].is_string() && node["states"]["enabled"] == true;
    });
    ASSERT_TRUE(repeat.is_object()) << testing::accessibility(app_).dump();
    // Scrolled into view by the wheel, as a person would, when the window does not show it.
    for (int turn = 0; turn < 20 && repeat["bounds"][3].get<double>() > 780.0; ++turn) {
        pointer_to(640, 400);
        ASSERT_TRUE(x_.xdotool({"click", "5"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        repeat = testing::node_with_id(testing::accessibility(app_), "input.key_repeat");
    }
    ASSERT_LT(repeat["bounds"][3].get<double>(), 790.0) << repeat;
    const double before = std::stod(repeat["value"].get<std::string>());
    ASSERT_GT(std::abs(before - 0.18), 0.1) << repeat;

    // Quick steps 16 ms apart, as a pointer moves.
    drag(repeat, 0.18, 12, std::chrono::milliseconds(16));
    EXPECT_TRUE(testing::becomes([&] {
        return std::abs(slider_value("input.key_repeat") - 0.18) < 0.01;
    })) << slider_value("input.key_repeat");
    // The page read back from what was stored shows the same after a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NEAR(slider_value("input.key_repeat"), 0.18, 0.01);
}

TEST_F(HandsOnControls, TypingInTheOpenZoneListFindsTheZoneAndReturnSetsIt) {
    MockSystemBus bus;
    start_on_timedated(bus, "'America/New_York', 'Asia/Tokyo', 'Etc/UTC', 'Europe/Berlin', 'UTC'");
    if (HasFatalFailure()) return;
    const json zone = node_when("time.timezone", [](const json& node) {
        return node["value"] == "UTC" && node["states"]["enabled"] == true;
    });
    ASSERT_TRUE(zone.is_object()) << testing::accessibility(app_).dump();

    const json& b = zone["bounds"];
    pointer_to((b[0].get<double>() + b[2].get<double>()) / 2.0,
               (b[1].get<double>() + b[3].get<double>()) / 2.0);
    button(true);
    button(false);
    ASSERT_TRUE(node_when("time.timezone", [](const json& node) {
                    // An open list offers to close.
                    const json& actions = node["actions"];
                    return std::find(actions.begin(), actions.end(), "collapse") != actions.end();
                }).is_object());
    ASSERT_TRUE(x_.xdotool({"type", "--delay", "40", "Asia/Tok"}));
    keys({"Return"}, 40);
    EXPECT_TRUE(zone_becomes(bus, "Asia/Tokyo"));
    EXPECT_TRUE(node_when("time.timezone", [](const json& node) {
                    return node["value"] == "Asia/Tokyo";
                }).is_object());
}

// A click on a dot of the zone map, scrolled into view, picks the zone and leaves the page
// where it was, with the map holding the keyboard: the arrows move on from the zone picked. The
// page went back to its top after the pick, and the map kept no focus.
TEST_F(HandsOnControls, AClickOnTheZoneMapKeepsThePageAndGivesTheMapTheKeyboard) {
    MockSystemBus bus;
    start_on_timedated(bus, "'America/New_York', 'Asia/Tokyo', 'Etc/UTC', 'Europe/Berlin', "
                            "'Pacific/Auckland', 'UTC'");
    if (HasFatalFailure()) return;
    const auto map_ready = [](const json& node) { return node["states"]["enabled"] == true; };
    ASSERT_TRUE(node_when("time.timezone-map", map_ready).is_object())
        << testing::accessibility(app_).dump();
    // The page fills in over a few readings (the clock, the zone list): where the map stands is
    // read once it has settled, or a late reading moves it after the test aimed.
    json map = settled_node("time.timezone-map");
    ASSERT_TRUE(map.is_object()) << testing::accessibility(app_).dump();
    const double top_before_scroll = map["bounds"][1].get<double>();

    // Two notches of the wheel down: the page moves, the map stays in the window.
    pointer_to(640, 400);
    ASSERT_TRUE(x_.xdotool({"click", "5"}));
    ASSERT_TRUE(x_.xdotool({"click", "5"}));
    // The first notch may be seen before the second is delivered: aim once both have moved it.
    ASSERT_TRUE(node_when("time.timezone-map", [&](const json& node) {
                    return node["bounds"][1].get<double>() < top_before_scroll - 1.0;
                }).is_object())
        << "the page did not scroll";
    map = settled_node("time.timezone-map");
    ASSERT_TRUE(map.is_object());
    const json bounds = map["bounds"];
    ASSERT_GT(bounds[1].get<double>(), 0.0) << bounds;
    ASSERT_LT(bounds[3].get<double>(), 800.0) << bounds;

    // Tokyo's dot, where the map projects 35.65° N 139.74° E.
    const double mx0 = bounds[0].get<double>() + 10.0;
    const double my0 = bounds[1].get<double>() + 10.0;
    const double mx1 = bounds[2].get<double>() - 10.0;
    const double my1 = bounds[3].get<double>() - 34.0;
    pointer_to(mx0 + (mx1 - mx0) * (139.7447 + 180.0) / 360.0,
               my0 + (my1 - my0) * (90.0 - 35.6544) / 180.0);
    button(true);
    button(false);
    EXPECT_TRUE(zone_becomes(bus, "Asia/Tokyo"));
    // The page built anew for the new zone shows it where the person was, the map focused.
    map = node_when("time.timezone-map", [](const json& node) {
        return node["value"] == "Asia/Tokyo" && node["states"]["focused"] == true;
    });
    ASSERT_TRUE(map.is_object()) << testing::node_with_id(testing::accessibility(app_),
                                                          "time.timezone-map");
    EXPECT_NEAR(map["bounds"][1].get<double>(), bounds[1].get<double>(), 0.5) << map;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-time-zone-map-clicked"));

    // The arrows move the highlight on from Tokyo: eastwards lies Auckland.
    keys({"Right"}, 40);
    EXPECT_TRUE(node_when("time.timezone-map", [](const json& node) {
                    return node["value"] == "Pacific/Auckland";
                }).is_object())
        << testing::node_with_id(testing::accessibility(app_), "time.timezone-map");
}

}  // namespace
}  // namespace settings
