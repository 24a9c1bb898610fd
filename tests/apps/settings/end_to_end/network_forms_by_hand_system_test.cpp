// The Network page's forms used by hand in a window on an X server of the test's own, against
// NetworkManager mocked on a system bus of the test's own: presses and keys go through the
// server's XTest extension to the rectangles the window's accessibility tree reports.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/fake_rfkill.hpp"
#include "shared/mock_nm_joins.hpp"
#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/screen_reader_run.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace network_forms_by_hand {

using mirn::testing::MockSystemBus;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kNm = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr std::uint32_t kPsk = 0x100;
constexpr double kWindowHeight = 800.0;

class NetworkFormsByHand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << bus_.error();
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        start_networkmanager();
        std::vector<std::string> env = kernel_.environment();
        env.push_back("MIRN_DEVICE_STATE=");
        env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address());
        if (a11y_) {
            ASSERT_FALSE(a11y_->address().empty()) << "the accessibility bus did not start";
            for (std::string& entry : a11y_->program_env()) env.push_back(std::move(entry));
        }
        ASSERT_TRUE(app_.start(x_.display(), env)) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        ASSERT_TRUE(hands_.click(testing::section_row("network")));
        ASSERT_TRUE(testing::shows_soon(app_, "Loft 5G"));
    }

    // NetworkManager with one Wi-Fi adapter that sees one network, two networks saved out of
    // range, and a wired port in use with a profile of its own.
    void start_networkmanager() {
        ASSERT_TRUE(bus_.start_mock(MockSystemBus::kNetworkManager, kNm)) << bus_.error();
        const std::string wifi = bus_.mock_call(kNm, "/org/freedesktop", "AddWiFiDevice",
                                                std::string("wlan0"), std::string("wlan0"),
                                                std::uint32_t{30});
        bus_.mock_call(kNm, "/org/freedesktop", "AddAccessPoint", wifi, std::string("loft"),
                       std::string("Loft 5G"), std::string("02:00:00:00:00:01"),
                       std::uint32_t{2}, std::uint32_t{5180}, std::uint32_t{54000},
                       std::uint8_t{60}, kPsk);
        using Settings = std::map<std::string, std::map<std::string, sdbus::Variant>>;
        const auto save = [&](const Settings& settings) {
            sdbus::ObjectPath added;
            bus_.proxy(kNm, "/org/freedesktop/NetworkManager/Settings")
                ->callMethod("AddConnection")
                .onInterface("org.freedesktop.NetworkManager.Settings")
                .withArguments(settings)
                .storeResultsTo(added);
        };
        for (const std::string name : {"Attic", "Cellar"}) {
            save({{"connection",
                   {{"id", sdbus::Variant(name)},
                    {"type", sdbus::Variant(std::string("802-11-wireless"))}}},
                  {"802-11-wireless",
                   {{"ssid", sdbus::Variant(std::vector<std::uint8_t>(name.begin(), name.end()))},
                    {"mode", sdbus::Variant(std::string("infrastructure"))}}},
                  {"802-11-wireless-security", {{"key-mgmt", sdbus::Variant(std::string("wpa-psk"))}}}});
        }
        bus_.mock_call(kNm, "/org/freedesktop", "AddEthernetDevice", std::string("eth0"),
                       std::string("eth0"), std::uint32_t{100});
        save({{"connection",
               {{"id", sdbus::Variant(std::string("Office LAN"))},
                {"type", sdbus::Variant(std::string("802-3-ethernet"))}}},
              {"ipv4", {{"method", sdbus::Variant(std::string("auto"))}}}});
    }

    std::size_t joins() {
        return bus_.calls(kNm, kManagerPath, "AddAndActivateConnection").size();
    }
    json tree() { return testing::accessibility(app_); }
    // The text of the window that holds `words`, once one does; null when none does.
    json text_saying(const std::string& words) {
        json found;
        testing::becomes([&] {
            auto node = testing::find_node(tree(), [&](const json& n) {
                return n["label"].get<std::string>().find(words) != std::string::npos;
            });
            if (node) found = *node;
            return node.has_value();
        });
        return found;
    }
    // Whether the node's rectangle lies inside the window, where the person sees it.
    static bool in_view(const json& node) {
        return node.is_object() && node["bounds"][1].get<double>() >= 0.0 &&
               node["bounds"][3].get<double>() <= kWindowHeight;
    }
    // A key pressed once the person has seen where the keyboard is, and the keyboard then on
    // the control `id`.
    bool key_moves_keyboard_to(const std::string& key, const std::string& id) {
        testing::pause_to_look();
        return hands_.keys({key}) && testing::becomes([&] { return window_.focused(id); });
    }
    bool shown(const std::string& id) {
        return testing::node_with_id(tree(), id).is_object();
    }

    std::map<std::string, std::map<std::string, sdbus::Variant>> profile_named(
        const std::string& name) {
        return mirn::testing::profile_named(bus_, name);
    }
    // The identifier of a saved network's control: "settings.network.profile.<what>.<uuid>".
    std::string profile_control(const std::string& what, const std::string& name) {
        auto settings = profile_named(name);
        return "settings.network.profile." + what + "." +
               settings["connection"]["uuid"].get<std::string>();
    }

    MockSystemBus bus_;
    mirn::testing::FakeRfkill kernel_{{{"wlan", false}}};
    testing::Xvfb x_;
    // Made by a test that listens as a screen reader does, before the program starts.
    std::optional<testing::AccessibilityBus> a11y_;
    testing::RunningApp app_;
    testing::Window window_{app_};
    testing::XHands hands_{x_.display(), app_};
};

// The same page with a screen reader listening.
class NetworkFormsHeard : public NetworkFormsByHand {
  protected:
    void SetUp() override {
        a11y_.emplace();
        NetworkFormsByHand::SetUp();
    }
    json reader(const std::vector<std::string>& command) {
        return testing::screen_reader(*a11y_, app_, x_.display(), command);
    }
};

// A password the network cannot take is refused beside its field, which keeps what was typed,
// whether Return or Join sent it; Return in the one field of the form joins.
TEST_F(NetworkFormsByHand, AJoinFormKeepsWhatWasTypedAndSaysWhyBesideIt) {
    const std::string field = "settings.network.password.Loft 5G";
    ASSERT_TRUE(hands_.click("settings.network.connect.Loft 5G"));
    ASSERT_TRUE(testing::becomes([&] { return shown(field); }));

    ASSERT_TRUE(hands_.click(field));
    ASSERT_TRUE(hands_.type("abc"));
    ASSERT_TRUE(hands_.keys({"Return"}));
    const json refused = text_saying("must be 8 to 63 characters");
    ASSERT_TRUE(refused.is_object()) << tree();
    EXPECT_TRUE(in_view(refused)) << refused;
    EXPECT_TRUE(shown(field));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-join-refused"));

    // Join with the same text: refused the same way, and the field still holds it.
    ASSERT_TRUE(hands_.click("settings.network.join.Loft 5G"));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(shown(field));
    EXPECT_TRUE(text_saying("must be 8 to 63 characters").is_object());
    EXPECT_FALSE(testing::tree_shows(tree(), "Could not configure Loft 5G"));
    EXPECT_EQ(joins(), 0U);

    // What was typed is still there: the rest of the password completes it.
    ASSERT_TRUE(hands_.click(field));
    ASSERT_TRUE(hands_.keys({"End"}));
    ASSERT_TRUE(hands_.type("loftfive"));
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return joins() == 1; }));
    auto added = bus_.calls(kNm, kManagerPath, "AddAndActivateConnection");
    auto settings = added[0][0].get<std::map<std::string, std::map<std::string, sdbus::Variant>>>();
    EXPECT_EQ(settings["802-11-wireless-security"]["psk"].get<std::string>(), "abcloftfive");
}

// Connect opens the password form with the keyboard in its field: the person types the
// password at once, and Return joins. A raw WPA key of 64 hexadecimal digits is a password
// NetworkManager takes, and so does the page.
TEST_F(NetworkFormsByHand, ConnectHandsTheKeyboardToThePasswordField) {
    const std::string field = "settings.network.password.Loft 5G";
    ASSERT_TRUE(hands_.click("settings.network.connect.Loft 5G"));
    ASSERT_TRUE(testing::becomes([&] {
        const json node = testing::node_with_id(tree(), field);
        return node.is_object() && node["states"]["focused"] == true;
    })) << testing::node_with_id(tree(), field);
    const std::string raw_key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    ASSERT_TRUE(hands_.type(raw_key));
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return joins() == 1; })) << tree();
    auto added = bus_.calls(kNm, kManagerPath, "AddAndActivateConnection");
    auto settings = added[0][0].get<std::map<std::string, std::map<std::string, sdbus::Variant>>>();
    EXPECT_EQ(settings["802-11-wireless-security"]["psk"].get<std::string>(), raw_key);
    EXPECT_FALSE(testing::tree_shows(tree(), "must be 8 to 63 characters"));
}

// The page follows NetworkManager as it stops and starts again: it says the service is not
// running, a Refresh pressed meanwhile answers so, the hotspot it started is no longer claimed
// to run, and once the service is back the page reads it at once.
TEST_F(NetworkFormsByHand, ThePageSaysNetworkManagerStoppedAndFollowsItBack) {
    ASSERT_TRUE(hands_.click("network.hotspot.password"));
    ASSERT_TRUE(hands_.type("hotspot-pass-1"));
    ASSERT_TRUE(hands_.click("settings.network.hotspot.apply"));
    ASSERT_TRUE(text_saying("Hotspot is active.").is_object()) << tree();
    // The hotspot card's status.
    const auto hotspot_status = [&] { return testing::tree_shows(tree(), "Active"); };
    ASSERT_TRUE(testing::becomes(hotspot_status)) << tree();

    ASSERT_TRUE(bus_.stop_mock(kNm)) << bus_.error();
    ASSERT_TRUE(text_saying("NetworkManager is not running on this system").is_object())
        << tree();
    EXPECT_TRUE(testing::becomes([&] {
        return !testing::tree_shows(tree(), "Hotspot is active.") && !hotspot_status();
    })) << tree();
    ASSERT_TRUE(hands_.click("settings.network.refresh"));
    EXPECT_TRUE(text_saying("Could not refresh network list: NetworkManager is not running on "
                            "this system")
                    .is_object())
        << tree();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-stopped"));

    start_networkmanager();
    EXPECT_TRUE(testing::becomes([&] {
        const json now = tree();
        return !testing::tree_shows(now, "NetworkManager is not running on this system") &&
               !testing::tree_shows(now, "Could not refresh network list: NetworkManager is "
                                         "not running on this system") &&
               testing::tree_shows(now, "Loft 5G");
    })) << tree();
}

// Far down the page, the hotspot's refusal is said by its button, in view.
TEST_F(NetworkFormsByHand, TheHotspotSaysWhyItDidNotStartByItsButton) {
    ASSERT_TRUE(hands_.click("network.hotspot.password"));
    ASSERT_TRUE(hands_.type("abc"));
    ASSERT_TRUE(hands_.click("settings.network.hotspot.apply"));
    // The validation's own words, after what the press did not do.
    const json refused = text_saying("the hotspot password must be 8 to 63 characters");
    ASSERT_TRUE(refused.is_object()) << tree();
    EXPECT_EQ(refused["label"],
              "The hotspot was not started: the hotspot password must be 8 to 63 characters");
    EXPECT_TRUE(in_view(refused)) << refused;
    const json apply = testing::node_with_id(tree(), "settings.network.hotspot.apply");
    ASSERT_TRUE(in_view(apply)) << apply;
    // Beside the button: below it, within a few rows.
    EXPECT_LT(refused["bounds"][1].get<double>() - apply["bounds"][3].get<double>(), 120.0)
        << refused << apply;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-hotspot-refused"));
}

// The IPv4 editor's answer, done or refused, stands by "Apply IP settings" in the Wired card, in
// view, where it was drawn in the card of an earlier press (or the Wi-Fi card at the top): under
// the button, or over it where the button stands at the window's foot, as every answer does, and
// the button stays where it was pressed.
TEST_F(NetworkFormsByHand, TheIpSettingsAnswerStandsUnderItsButton) {
    const std::string apply = "settings.network.ipv4.apply";
    ASSERT_TRUE(testing::becomes([&] { return shown(apply); })) << tree();
    struct Case {
        const char* dns;  // typed into the DNS field first; empty types nothing
        const char* said;
    };
    const Case cases[] = {
        {"", "Applied IP settings to Office LAN."},
        {"9.9.9.999", "IP settings were not applied: \"9.9.9.999\" is not a DNS server address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        if (*c.dns != '\0') {
            ASSERT_TRUE(hands_.click("network.ipv4.dns"));
            ASSERT_TRUE(hands_.type(c.dns));
        }
        const auto reached = hands_.reach(apply);
        ASSERT_TRUE(reached.has_value()) << tree();
        const json pressed = *reached;
        ASSERT_TRUE(hands_.click(apply));
        const json said = text_saying(c.said);
        ASSERT_TRUE(said.is_object()) << tree();
        EXPECT_TRUE(in_view(said)) << said;
        const json button = testing::node_with_id(tree(), apply);
        ASSERT_TRUE(in_view(button)) << button;
        EXPECT_EQ(button["bounds"][1], pressed["bounds"][1]) << pressed << button;
        // Right by the button: under it (before the card's note), or right over it.
        const double below = said["bounds"][1].get<double>() - button["bounds"][3].get<double>();
        const double above = button["bounds"][1].get<double>() - said["bounds"][3].get<double>();
        EXPECT_TRUE((below >= 0.0 && below < 40.0) || (above >= 0.0 && above < 40.0))
            << said << button;
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-ipv4-refused"));
}

// "Set up enterprise" opens its form under it, with the keyboard in the form's first field and
// that field in view, and the button stays where it was pressed, so that a second click closes
// the form again; "Method" was drawn above the window, the form having opened over the button.
TEST_F(NetworkFormsByHand, TheEnterpriseFormOpensUnderItsButtonWithTheKeyboardInIt) {
    const std::string editor = "settings.network.enterprise.editor";
    const std::string method = "network.enterprise.method";
    ASSERT_TRUE(testing::becomes([&] {
        const json node = window_.node(editor);
        return node.is_object() && node["states"].value("enabled", false);
    })) << tree();
    const json before = window_.node(editor);
    ASSERT_TRUE(in_view(before)) << before;
    const auto at = hands_.centre_of(editor);
    ASSERT_TRUE(at.has_value());
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(method); })) << tree();
    const json field = window_.node(method);
    EXPECT_TRUE(in_view(field)) << field;
    const json after = window_.node(editor);
    EXPECT_EQ(after["bounds"][1], before["bounds"][1]) << before << after;
    EXPECT_GT(field["bounds"][1].get<double>(), after["bounds"][3].get<double>()) << field << after;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-enterprise-form"));
    // The second click lands on the same button, which closes the form.
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    EXPECT_TRUE(testing::becomes([&] { return !shown(method); })) << tree();
}

// The hotspot's QR code, far down the page, comes into view whole when "Share QR" opens it.
TEST_F(NetworkFormsByHand, ShareQrBringsTheWholeCodeIntoView) {
    ASSERT_TRUE(hands_.click("network.hotspot.password"));
    ASSERT_TRUE(hands_.type("hotspot-pass-1"));
    ASSERT_TRUE(hands_.click("settings.network.hotspot.qr"));
    ASSERT_TRUE(testing::becomes([&] { return shown("qr_widget"); })) << tree();
    const json code = testing::node_with_id(tree(), "qr_widget");
    EXPECT_TRUE(in_view(code)) << code;
    EXPECT_GE(code["bounds"][3].get<double>() - code["bounds"][1].get<double>(), 150.0) << code;
    EXPECT_TRUE(in_view(text_saying("Scan to join.")));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-hotspot-qr"));
}

// Forget asks first, with "Keep network" where Forget… was and holding the keyboard, so that a
// double click or a second Return keeps the network; only the confirmation forgets it, and the
// keyboard then goes on to the next saved network.
TEST_F(NetworkFormsByHand, ForgetHasAWayBackAndHandsTheKeyboardOn) {
    ASSERT_TRUE(testing::becomes([&] { return !profile_named("Attic").empty(); }));
    const std::string forget = profile_control("forget", "Attic");
    const std::string keep = profile_control("keep", "Attic");
    const std::string confirm = profile_control("forget_confirm", "Attic");
    ASSERT_TRUE(testing::becomes([&] { return shown(forget); })) << tree();
    const auto at = hands_.centre_of(forget);
    ASSERT_TRUE(at.has_value()) << tree();
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << tree();
    EXPECT_EQ(window_.node(keep).value("label", ""), "Keep network");
    EXPECT_EQ(window_.node(confirm).value("label", ""), "Confirm forget");
    EXPECT_TRUE(window_.says("Forget Attic?"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-forget-asked"));
    // The second click of a double click, come before the question could be seen, reaches the
    // way back that took the press's place or nothing; the way back pressed once it is seen.
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    testing::pause_to_look();
    if (window_.shown(keep)) ASSERT_TRUE(hands_.click_at(at->x, at->y));
    ASSERT_TRUE(testing::becomes([&] { return !shown(confirm); })) << tree();
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(forget); })) << tree();
    EXPECT_FALSE(window_.says("Forget Attic?"));
    // From the keyboard: Return asks, Return again keeps.
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << tree();
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(forget); })) << tree();
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(profile_named("Attic").empty());

    // Asked and confirmed, it is forgotten, and the keyboard goes on to Cellar's Forget….
    const std::string cellar_forget = profile_control("forget", "Cellar");
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << tree();
    ASSERT_TRUE(hands_.click(confirm));
    EXPECT_TRUE(testing::becomes([&] { return profile_named("Attic").empty(); }));
    EXPECT_TRUE(testing::becomes([&] { return !shown(forget); })) << tree();
    EXPECT_TRUE(window_.says("Forgot Attic."));
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(cellar_forget); })) << tree();
    EXPECT_FALSE(profile_named("Cellar").empty());
}

// "Forgot …" of the first saved network stands under the row that moves up into its place,
// where the keyboard goes on: pressed near the window's foot, it was drawn over the card's
// heading, above that row and the place pressed.
TEST_F(NetworkFormsByHand, TheFirstNetworkForgottenIsAnsweredWhereItsRowStood) {
    ASSERT_TRUE(testing::becomes([&] { return !profile_named("Cellar").empty(); }));
    const std::string cellar_forget = profile_control("forget", "Cellar");
    const std::string confirm = profile_control("forget_confirm", "Attic");
    ASSERT_TRUE(hands_.click(profile_control("forget", "Attic")));
    ASSERT_TRUE(testing::becomes([&] { return shown(confirm); })) << tree();
    testing::pause_to_look();
    const auto reached = hands_.reach(confirm);
    ASSERT_TRUE(reached.has_value()) << tree();
    const double top = (*reached)["bounds"][1].get<double>();
    const double bottom = (*reached)["bounds"][3].get<double>();
    // The row below near the foot, where an answer under it would not have fitted before the
    // row above went.
    const json below = testing::node_with_id(tree(), cellar_forget);
    ASSERT_TRUE(below.is_object()) << tree();
    ASSERT_GT(below["bounds"][3].get<double>() + 56.0, kWindowHeight) << below;
    ASSERT_TRUE(hands_.click(confirm));
    ASSERT_TRUE(testing::becomes([&] { return profile_named("Attic").empty(); }));
    const json said = text_saying("Forgot Attic.");
    ASSERT_TRUE(said.is_object()) << tree();
    // At the row pressed or right under it, in the window: never over it.
    EXPECT_GE(said["bounds"][1].get<double>(), top - 4.0) << said << " pressed at " << top;
    EXPECT_LT(said["bounds"][1].get<double>(), bottom + 40.0) << said << " pressed at " << top;
    EXPECT_TRUE(in_view(said)) << said;
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(cellar_forget); }))
        << window_.focused_id();
    EXPECT_TRUE(in_view(testing::node_with_id(tree(), cellar_forget)));
}

// The last saved network forgotten from the keyboard near the window's foot: no row moves up
// into its place, and the keyboard goes on to Run diagnostics, then under the foot. Brought into
// view there, it scrolled the page, and "Forgot …", said under the card's heading, stood above
// the place pressed. Run diagnostics now takes the gone row's place, where the answer is told.
TEST_F(NetworkFormsByHand, TheLastNetworkForgottenIsAnsweredWhereItsRowStood) {
    ASSERT_TRUE(testing::becomes([&] { return !profile_named("Cellar").empty(); }));
    const std::string diagnostics = "settings.network.diagnostics";
    const std::string attic_confirm = profile_control("forget_confirm", "Attic");
    ASSERT_TRUE(hands_.click(profile_control("forget", "Attic")));
    ASSERT_TRUE(testing::becomes([&] { return shown(attic_confirm); })) << tree();
    testing::pause_to_look();
    ASSERT_TRUE(hands_.click(attic_confirm));
    ASSERT_TRUE(testing::becomes([&] { return profile_named("Attic").empty(); }));

    const std::string forget = profile_control("forget", "Cellar");
    const std::string keep = profile_control("keep", "Cellar");
    const std::string confirm = profile_control("forget_confirm", "Cellar");
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(forget); })) << tree();
    ASSERT_TRUE(key_moves_keyboard_to("Return", keep)) << tree();
    ASSERT_TRUE(key_moves_keyboard_to("shift+Tab", confirm)) << tree();
    const json pressed = window_.node(confirm);
    ASSERT_TRUE(in_view(pressed)) << pressed;
    const double top = pressed["bounds"][1].get<double>();
    const double bottom = pressed["bounds"][3].get<double>();
    // Run diagnostics under the window's foot until the row goes.
    ASSERT_FALSE(in_view(testing::node_with_id(tree(), diagnostics))) << tree();
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return profile_named("Cellar").empty(); }));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(diagnostics); }))
        << window_.focused_id();
    const json said = text_saying("Forgot Cellar.");
    ASSERT_TRUE(said.is_object()) << tree();
    // At the row pressed or right under it, in the window: never over it.
    EXPECT_GE(said["bounds"][1].get<double>(), top - 4.0) << said << " pressed at " << top;
    EXPECT_LT(said["bounds"][1].get<double>(), bottom + 40.0) << said << " pressed at " << top;
    EXPECT_TRUE(in_view(said)) << said;
    EXPECT_TRUE(in_view(testing::node_with_id(tree(), diagnostics)));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-network-last-forgotten"));
}

// The enterprise form closed after NetworkManager stopped: Set up enterprise, which offers no
// new form while the service is away, is disabled under the keyboard, and the keyboard goes on
// to the next control after the form, or, with that out of the window, stays on the button
// where it stood. It went up to Refresh, the page's first: the form's fields had taken all the
// stops the window remembered after the button.
TEST_F(NetworkFormsByHand, TheEnterpriseFormClosedWithTheServiceAwayHandsTheKeyboardOn) {
    const std::string setup = "settings.network.enterprise.editor";
    ASSERT_TRUE(hands_.click(setup));
    ASSERT_TRUE(testing::becomes([&] { return shown("settings.network.enterprise.connect"); }))
        << tree();
    ASSERT_TRUE(bus_.stop_mock(kNm)) << bus_.error();
    ASSERT_TRUE(hands_.click("settings.network.refresh"));
    ASSERT_TRUE(text_saying("Could not refresh network list").is_object()) << tree();
    testing::pause_to_look();
    const auto button = hands_.reach(setup);
    ASSERT_TRUE(button.has_value()) << tree();
    ASSERT_EQ(button->value("label", ""), "Close enterprise setup");
    ASSERT_TRUE(hands_.click(setup));
    ASSERT_TRUE(testing::becomes([&] { return !shown("settings.network.enterprise.connect"); }))
        << tree();
    ASSERT_TRUE(testing::becomes([&] { return !window_.focused_id().empty(); })) << tree();
    const json holder = window_.node(window_.focused_id());
    // At the button or below it, in the window: never back up the page.
    EXPECT_GE(holder["bounds"][1].get<double>(), (*button)["bounds"][1].get<double>()) << holder;
    EXPECT_TRUE(in_view(holder)) << holder;
    EXPECT_FALSE(window_.focused("settings.network.refresh"));
}

// A join NetworkManager refuses for another reason than the password closes the form: the
// keyboard goes back to the network's own button, which opened it, never on down the page, where
// a second Return refreshed the list.
TEST_F(NetworkFormsByHand, AFailedJoinLeavesTheKeyboardWithItsNetwork) {
    mirn::testing::MockedJoins failing;
    failing.device_reason = 11;  // the supplicant timed out
    mirn::testing::mock_joins(bus_, failing);
    const std::string connect = "settings.network.connect.Loft 5G";
    const std::string field = "settings.network.password.Loft 5G";
    ASSERT_TRUE(hands_.click(connect));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(field); })) << tree();
    ASSERT_TRUE(hands_.type("loftfive-pass"));
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return joins() == 1; })) << tree();
    ASSERT_TRUE(text_saying("Could not configure Loft 5G").is_object()) << tree();
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(connect); }))
        << window_.focused_id();
    EXPECT_FALSE(window_.focused("settings.network.refresh"));
}

// A refused join's answer stands beside its form; presses made elsewhere afterwards leave the
// view where the person has it: each pressed control stays in the window, where the old answer
// pulled the view back up to the form (a control from y 740 to 1220).
TEST_F(NetworkFormsByHand, LaterPressesLeaveAnOldRefusalWhereItStands) {
    ASSERT_TRUE(hands_.click("settings.network.connect.Loft 5G"));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused("settings.network.password.Loft 5G"); }))
        << tree();
    ASSERT_TRUE(hands_.type("abc"));
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(text_saying("must be 8 to 63 characters").is_object()) << tree();
    for (const std::string id : {"settings.network.hotspot.apply", "settings.network.airplane"}) {
        SCOPED_TRACE(id);
        const auto reached = hands_.reach(id);
        ASSERT_TRUE(reached.has_value()) << tree();
        ASSERT_TRUE(hands_.click(id));
        // What the press brings (the hotspot's refusal, the radios read again) has come.
        std::this_thread::sleep_for(1500ms);
        const json after = window_.node(id);
        EXPECT_TRUE(in_view(after)) << *reached << after;
        EXPECT_LT(std::abs(after["bounds"][1].get<double>() - (*reached)["bounds"][1].get<double>()),
                  60.0)
            << *reached << after;
    }
}

// "Connection policy" opens its editor under the button, with the keyboard in the editor's first
// control and that control in view: it opened under every saved network, below the window, with
// the keyboard left on the button.
TEST_F(NetworkFormsByHand, ConnectionPolicyOpensItsEditorInViewWithTheKeyboardInIt) {
    const std::string editor = "settings.network.advanced";
    const std::string first = "network.advanced.profile";
    ASSERT_TRUE(testing::becomes([&] { return shown(editor); })) << tree();
    ASSERT_TRUE(hands_.click(editor));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(first); })) << window_.focused_id();
    EXPECT_TRUE(in_view(window_.node(first))) << window_.node(first);
    const json button = window_.node(editor);
    EXPECT_TRUE(in_view(button)) << button;
    EXPECT_GT(window_.node(first)["bounds"][1].get<double>(), button["bounds"][3].get<double>());
    EXPECT_TRUE(in_view(text_saying("Connection policy for"))) << tree();
}

// Space and Return close and open both editors as a click does, opening them with the keyboard
// in the first field, time after time.
TEST_F(NetworkFormsByHand, KeysOpenTheEditorsAsAClickDoes) {
    const std::pair<std::string, std::string> editors[] = {
        {"settings.network.enterprise.editor", "network.enterprise.method"},
        {"settings.network.advanced", "network.advanced.profile"},
    };
    for (const auto& [editor, first] : editors) {
        SCOPED_TRACE(editor);
        ASSERT_TRUE(hands_.click(editor));
        ASSERT_TRUE(testing::becomes([&] { return window_.focused(first); })) << tree();
        for (const std::string key : {"space", "Return", "space", "Return"}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(key_moves_keyboard_to("shift+Tab", editor)) << window_.focused_id();
            testing::pause_to_look();
            ASSERT_TRUE(hands_.keys({key}));
            ASSERT_TRUE(testing::becomes([&] { return !shown(first); })) << tree();
            ASSERT_TRUE(window_.focused(editor)) << window_.focused_id();
            EXPECT_TRUE(key_moves_keyboard_to(key, first)) << window_.focused_id();
            EXPECT_TRUE(in_view(window_.node(first))) << window_.node(first);
        }
        ASSERT_TRUE(hands_.click(editor));
        ASSERT_TRUE(testing::becomes([&] { return !shown(first); })) << tree();
    }
}

// What a press brings is told in true words, once: Connect on a secured network the device
// keeps no password for asks for the password, and was told as "Connecting…"; Forget's question
// was told as it came and again as its way back's own description.
TEST_F(NetworkFormsHeard, APressIsToldInTrueWordsOnce) {
    const std::string connect = "settings.network.connect.Loft 5G";
    ASSERT_EQ(reader({"focus", connect}), json(true));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(connect); }));
    const json asked = reader({"hear", testing::kSpokenEvents, "Enter the password", "key", "Return"});
    ASSERT_TRUE(testing::becomes([&] { return window_.focused("settings.network.password.Loft 5G"); }))
        << window_.focused_id();
    EXPECT_EQ(testing::times_told(asked, tree(), "Connecting to Loft 5G"), 0) << asked.dump();

    ASSERT_TRUE(testing::becomes([&] { return !profile_named("Attic").empty(); }));
    const std::string forget = profile_control("forget", "Attic");
    const std::string keep = profile_control("keep", "Attic");
    ASSERT_TRUE(testing::becomes([&] { return shown(forget); })) << tree();
    ASSERT_EQ(reader({"focus", forget}), json(true));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(forget); }));
    const json question = reader({"hear", testing::kSpokenEvents, "Forget Attic?", "key", "Return"});
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << window_.focused_id();
    EXPECT_EQ(testing::times_told(question, tree(), "Forget Attic?"), 1) << question.dump();
}

}  // namespace network_forms_by_hand
}  // namespace
}  // namespace settings
