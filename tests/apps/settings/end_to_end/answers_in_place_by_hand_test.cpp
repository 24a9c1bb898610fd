// Under a person's hands nothing moves away: pages used by mouse and keys in a window on an X
// server of the test's own. A page built again leaves the view where the person scrolled it; the
// answer to a press shows by the control, wholly inside the window, and the control stays where
// it was pressed.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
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
        if (!bus.start_mock("networkmanager", kNm)) {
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

}  // namespace answers_in_place
}  // namespace
}  // namespace settings
