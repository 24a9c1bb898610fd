// A Wi-Fi network's Connect and its form's Join pressed by hand, by a click, by Space and by
// Return, in a window on an X server of the test's own: each way is answered alike, by the
// control pressed, whatever else stands open on the page.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shared/fake_rfkill.hpp"
#include "shared/mock_nm_joins.hpp"
#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace network_rows_by_hand {

using mirn::testing::MockSystemBus;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr double kWindowHeight = 800.0;
constexpr const char* kNm = "org.freedesktop.NetworkManager";
// How far under its control an answer may start and still read as that control's.
constexpr double kUnder = 40.0;

double top(const json& node) { return node["bounds"][1].get<double>(); }
double bottom(const json& node) { return node["bounds"][3].get<double>(); }
bool in_window(const json& node) {
    return node.is_object() && top(node) >= 0.0 && bottom(node) <= kWindowHeight;
}

enum class Way { Click, Space, Return };
const char* name_of(Way way) {
    return way == Way::Click ? "click" : way == Way::Space ? "Space" : "Return";
}

class NetworkRowsByHand : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start"; }

    void start(const std::vector<std::string>& env) {
        ASSERT_TRUE(app_.start(x_.display(), env)) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        const json opened = testing::finished(
            app_, testing::invoke(app_, "settings.section:network", "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
    }

    json tree() { return testing::accessibility(app_); }
    json node(const std::string& id) { return testing::node_with_id(tree(), id); }
    // The text that says `words` once one does, in view under the control `id`; null when none
    // comes there.
    json said_under(const std::string& id, const std::string& words) {
        json found;
        testing::becomes([&] {
            const json now = tree();
            const json control = testing::node_with_id(now, id);
            if (!control.is_object()) return false;
            const auto text = testing::find_node(now, [&](const json& n) {
                return n.value("label", "") == words && top(n) >= bottom(control) - 1.0 &&
                       top(n) <= bottom(control) + kUnder;
            });
            if (text && in_window(*text)) found = *text;
            return found.is_object();
        });
        return found;
    }
    // Presses the control `id` by `way`: a key once the person has seen the keyboard on it.
    void press(const std::string& id, Way way) {
        if (way == Way::Click) {
            ASSERT_TRUE(hands_.click(id));
            return;
        }
        ASSERT_TRUE(window_.focused(id))
            << id << " does not hold the keyboard: " << window_.focused_id();
        testing::pause_to_look();
        ASSERT_TRUE(hands_.keys({way == Way::Space ? "space" : "Return"}));
    }
    // Tab until the control `id` has the keyboard; whether it came to have it.
    bool tab_to(const std::string& id) {
        for (int presses = 0; presses < 30; ++presses) {
            if (window_.focused(id)) return true;
            testing::pause_to_look();
            if (!hands_.keys({"Tab"})) return false;
            testing::becomes([&] { return !window_.focused_id().empty(); });
        }
        return window_.focused(id);
    }

    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::Window window_{app_};
    testing::XHands hands_{x_.display(), app_};
};

// Join on a network's password form, nothing typed, is refused under the form by a click, Space
// and Return alike, whichever network's form it is: an enterprise network's too, whose Join once
// tried a join that could only fail and said so far above, with the form gone. A key's press of
// one network's Join is compared, where its own was never clicked, with the click of another's.
TEST_F(NetworkRowsByHand, JoinWithNothingTypedIsRefusedUnderItsFormEveryWay) {
    start({});
    ASSERT_TRUE(testing::shows_soon(app_, "eduroam"));
    // Flat 4B asks for its password once the device keeps none for it.
    const std::string flat = "c0a5e2d4-7f61-4b0e-8d3a-5e92f1b07a18";
    ASSERT_TRUE(hands_.click("settings.network.profile.forget." + flat));
    ASSERT_TRUE(testing::becomes([&] {
        return node("settings.network.profile.forget_confirm." + flat).is_object();
    })) << tree();
    ASSERT_TRUE(hands_.click("settings.network.profile.forget_confirm." + flat));
    ASSERT_TRUE(testing::shows_soon(app_, "Forgot Flat 4B."));

    struct Row {
        const char* ssid;
        const char* refusal;
    };
    for (const Row& row : {Row{"Flat 4B", "Type the password of \"Flat 4B\" to join it."},
                           Row{"eduroam",
                               "\"eduroam\" uses enterprise sign-in; set it up with \"Set up "
                               "enterprise\" below the networks."},
                           Row{"DIRECT-7F-Office LaserJet",
                               "Type the password of \"DIRECT-7F-Office LaserJet\" to join it."}}) {
        const std::string ssid = row.ssid;
        const std::string connect = "settings.network.connect." + ssid;
        const std::string field = "settings.network.password." + ssid;
        const std::string join = "settings.network.join." + ssid;
        for (const Way way : {Way::Click, Way::Space, Way::Return}) {
            SCOPED_TRACE(ssid + " by " + name_of(way));
            // A form opened anew, with nothing said under it yet.
            if (node(field).is_object()) {
                ASSERT_TRUE(hands_.click(connect));
                ASSERT_TRUE(testing::becomes([&] { return !node(field).is_object(); })) << tree();
                testing::pause_to_look();
            }
            ASSERT_TRUE(hands_.click(connect));
            ASSERT_TRUE(testing::becomes([&] { return window_.focused(field); })) << tree();
            ASSERT_FALSE(testing::tree_shows(tree(), row.refusal));
            if (way != Way::Click) ASSERT_TRUE(tab_to(join)) << window_.focused_id();
            press(join, way);
            EXPECT_TRUE(said_under(join, row.refusal).is_object()) << tree();
            // The form stays, with the keyboard in it.
            EXPECT_TRUE(node(field).is_object());
            const std::string holder = window_.focused_id();
            EXPECT_TRUE(holder == join || holder == field) << holder;
        }
    }
}

// NetworkManager with a Wi-Fi adapter that sees an open network and a secured one it keeps a
// profile of, as the press sweep's live services are.
class NetworkRowsOnNetworkManager : public NetworkRowsByHand {
  protected:
    void SetUp() override {
        NetworkRowsByHand::SetUp();
        ASSERT_FALSE(bus_.address().empty()) << bus_.error();
        ASSERT_TRUE(bus_.start_mock(MockSystemBus::kNetworkManager, kNm)) << bus_.error();
        const std::string wifi =
            bus_.mock_call(kNm, "/org/freedesktop", "AddWiFiDevice", std::string("wlan0"),
                           std::string("wlan0"), std::uint32_t{30});
        bus_.mock_call(kNm, "/org/freedesktop", "AddAccessPoint", wifi, std::string("ap1"),
                       std::string("Kiosk Open"), std::string("02:00:00:00:00:01"),
                       std::uint32_t{2}, std::uint32_t{5180}, std::uint32_t{54000},
                       std::uint8_t{60}, std::uint32_t{0});
        bus_.mock_call(kNm, "/org/freedesktop", "AddAccessPoint", wifi, std::string("ap2"),
                       std::string("Loft 5G"), std::string("02:00:00:00:00:02"), std::uint32_t{2},
                       std::uint32_t{5180}, std::uint32_t{54000}, std::uint8_t{50},
                       std::uint32_t{0x100});
        bus_.mock_call(kNm, "/org/freedesktop", "AddWiFiConnection", wifi, std::string("loft"),
                       std::string("Loft 5G"), std::string("wpa-psk"));
        mirn::testing::mock_joins(bus_, {});
        std::vector<std::string> env = kernel_.environment();
        env.push_back("MIRN_DEVICE_STATE=");
        env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address());
        start(env);
        ASSERT_TRUE(testing::shows_soon(app_, "Kiosk Open"));
    }

    // Forgets the profile NetworkManager keeps of `name`, as another program may.
    void forget_elsewhere(const std::string& name) {
        std::vector<sdbus::ObjectPath> paths;
        bus_.proxy(kNm, "/org/freedesktop/NetworkManager/Settings")
            ->callMethod("ListConnections")
            .onInterface("org.freedesktop.NetworkManager.Settings")
            .storeResultsTo(paths);
        for (const sdbus::ObjectPath& path : paths) {
            mirn::testing::NmSettings settings;
            bus_.proxy(kNm, path)
                ->callMethod("GetSettings")
                .onInterface("org.freedesktop.NetworkManager.Settings.Connection")
                .storeResultsTo(settings);
            if (settings["connection"]["id"].get<std::string>() != name) continue;
            bus_.proxy(kNm, path)->callMethod("Delete").onInterface(
                "org.freedesktop.NetworkManager.Settings.Connection");
        }
    }

    MockSystemBus bus_;
    mirn::testing::FakeRfkill kernel_{{{"wlan", false}}};
};

// Connect on an open network, with the connection policy editor standing open, is answered by
// "Connected to Kiosk Open." under it by a click, Space and Return alike, and the keyboard stays
// on Connect: the join saves a profile, and the editor, which then shows two and offers the list
// to choose between them, takes neither the keyboard nor the view. Taken for a form the press
// opened, the list holding the keyboard answered Space otherwise than the click.
TEST_F(NetworkRowsOnNetworkManager, ConnectAnswersAlikeWhileThePolicyEditorStandsOpen) {
    const std::string connect = "settings.network.connect.Kiosk Open";
    const std::string chooser = "network.advanced.profile";
    ASSERT_TRUE(hands_.click("settings.network.advanced"));
    ASSERT_TRUE(testing::becomes([&] { return !window_.focused_id().empty(); })) << tree();
    ASSERT_FALSE(node(chooser).is_object()) << "one profile saved: nothing to choose between";

    for (const Way way : {Way::Click, Way::Space, Way::Return}) {
        SCOPED_TRACE(name_of(way));
        if (way != Way::Click) {
            // Kiosk Open saved no more, the keyboard still on its Connect from the last press.
            forget_elsewhere("Kiosk Open");
            ASSERT_TRUE(testing::becomes([&] { return !node(chooser).is_object(); })) << tree();
            ASSERT_TRUE(testing::becomes([&] { return window_.focused(connect); }))
                << window_.focused_id();
        }
        press(connect, way);
        // The join's profile makes two: the editor offers its list.
        ASSERT_TRUE(testing::becomes([&] { return node(chooser).is_object(); })) << tree();
        EXPECT_TRUE(said_under(connect, "Connected to Kiosk Open.").is_object()) << tree();
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(window_.focused_id(), connect);
        EXPECT_TRUE(in_window(node(connect))) << node(connect);
    }
}

}  // namespace network_rows_by_hand
}  // namespace
}  // namespace settings
