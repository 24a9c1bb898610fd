// The Network pane on fake backends: every request it takes ends, switches revert on failure,
// changes apply in order, joins keep secrets out of the pane once handed over.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <utility>

#include "log/capture.hpp"
#include "network_harness.hpp"
#include "panes/network/network_keys.hpp"
#include "sim_device/device_state.hpp"
#include "support/long_list_reach.hpp"
#include "support/spoken_nodes.hpp"

namespace settings::testing {
namespace {

namespace keys = panes::network::keys;

OperationStatus succeeded(const NetworkOperation& operation, std::string message) {
    return operation_status::Succeeded{key_of(operation), std::move(message)};
}
OperationStatus failed(const NetworkOperation& operation, std::string message) {
    return operation_status::Failed{key_of(operation), std::move(message)};
}

TEST(NetworkPane, EveryRequestKindEndsWithItsText) {
    NetworkHarness h;
    ASSERT_TRUE(h.state().status_loaded);
    struct Case {
        NetworkOperation operation;
        std::string message;
        std::vector<std::string> calls;  // what the dispatcher was asked, in order
    };
    // The fake dispatcher changes nothing, so the device keeps its seeded state: Wi-Fi and the
    // wired port on, airplane mode, the hotspot and mobile broadband off.
    const std::vector<Case> cases = {
        {netop::Refresh{}, "Network list refreshed.", {}},
        {netop::RunDiagnostics{}, "Network diagnostics completed.", {}},
        {netop::SetWifiEnabled{false}, "Wi-Fi disabled.", {"wifi off"}},
        {netop::SetWiredEnabled{false}, "Wired networking disabled.", {"wired off"}},
        {netop::SetAirplaneMode{true}, "airplane enabled.", {"airplane on"}},
        {netop::SetHotspot{true}, "hotspot enabled.", {"hotspot on"}},
        {netop::SetMobileBroadband{true}, "mobile enabled.", {"mobile on"}},
        // Wi-Fi power is read again after every change: the device kept it on, so there is
        // nothing to change, and the request still ends.
        {netop::SetWifiEnabled{true}, "Wi-Fi enabled.", {}},
        {netop::SetWiredEnabled{true}, "Wired networking enabled.", {}},
        {netop::SetAirplaneMode{false}, "airplane disabled.", {}},
        {netop::SetHotspot{false}, "hotspot disabled.", {}},
        {netop::SetMobileBroadband{false}, "mobile disabled.", {}},
    };
    for (const Case& c : cases) {
        const std::size_t before = h.dispatcher->calls().size();
        EXPECT_EQ(h.hand(c.operation), succeeded(c.operation, c.message)) << c.message;
        const std::vector<std::string> all = h.dispatcher->calls();
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.calls) << c.message;
    }
}

TEST(NetworkPane, AFailedChangeEndsTheRequestAndPutsTheSwitchBack) {
    NetworkHarness h;
    h.dispatcher->fail("wifi off", "radio busy");
    h.dispatcher->fail("hotspot on", "no password");
    EXPECT_EQ(h.hand(netop::SetWifiEnabled{false}),
              failed(netop::SetWifiEnabled{false}, "Could not change Wi-Fi power: radio busy"));
    EXPECT_TRUE(h.state().wifi_enabled);
    EXPECT_EQ(doc::flag(h.document(), keys::kWifiEnabled), true);
    EXPECT_EQ(h.hand(netop::SetHotspot{true}),
              failed(netop::SetHotspot{true}, "Could not change hotspot state: no password"));
    EXPECT_FALSE(h.state().hotspot_active);
    EXPECT_EQ(doc::flag(h.document(), keys::kHotspot), false);
    // The next request is taken as usual.
    EXPECT_EQ(h.hand(netop::SetAirplaneMode{true}),
              succeeded(netop::SetAirplaneMode{true}, "airplane enabled."));
}

TEST(NetworkPane, ChangesApplyOneAfterAnotherInTheOrderAsked) {
    NetworkHarness h;
    doc::put(h.document(), keys::kAirplaneMode, true);
    doc::put(h.document(), keys::kHotspot, true);
    doc::put(h.document(), keys::kMobileBroadband, true);
    doc::put(h.document(), keys::vpn("Office"), true);
    h.fixture.settle();
    EXPECT_EQ(h.dispatcher->calls(),
              (std::vector<std::string>{"airplane on", "hotspot on", "mobile on", "vpn Office on"}));
}

TEST(NetworkPane, AnOutcomeIsPublishedOnlyUnderTheRunningKey) {
    NetworkHarness h;
    const std::string key = key_of(netop::SetWifiEnabled{false});
    h.fixture.cells().requests.publish(OperationRequest{netop::SetWifiEnabled{false}, key});
    h.fixture.cells().status.publish(operation_status::Running{key});
    h.fixture.turn();
    // Another operation took the cell meanwhile: the late answer must not overwrite it.
    h.fixture.cells().status.publish(operation_status::Running{"settings.other:{}"});
    h.fixture.settle();
    EXPECT_EQ(h.dispatcher->calls(), (std::vector<std::string>{"wifi off"}));
    EXPECT_EQ(h.fixture.cells().status.get(), OperationStatus(operation_status::Running{"settings.other:{}"}));
}

TEST(NetworkPane, AWifiFlipNeedsItsOperationWhileTheWiredSwitchActsDirectly) {
    NetworkHarness h;
    doc::put(h.document(), keys::kWifiEnabled, false);
    h.fixture.settle();
    EXPECT_EQ(doc::flag(h.document(), keys::kWifiEnabled), true);
    EXPECT_TRUE(h.dispatcher->calls().empty());
    doc::put(h.document(), keys::kWiredEnabled, false);
    h.fixture.settle();
    EXPECT_EQ(h.dispatcher->calls(), (std::vector<std::string>{"wired off"}));
}

TEST(NetworkPane, ARequestWaitingForTheFirstReadingIsHeldThenEnds) {
    NetworkHarness h;
    h.fixture.rebuild_pane();  // a fresh pane, its first reading not in yet
    EXPECT_FALSE(h.state().status_loaded);
    EXPECT_EQ(h.hand(netop::SetAirplaneMode{true}),
              succeeded(netop::SetAirplaneMode{true}, "airplane enabled."));
}

TEST(NetworkPane, JoinHandsTheTypedPasswordOverAndKeepsNoCopy) {
    NetworkHarness h(/*sharing=*/true);
    h.continuity->reply = continuity::Sealed{"Home"};
    // The secured network's Connect asks the service first; a reply of the wrong kind leads
    // to the password form.
    h.press(keys::connect("Home"));
    EXPECT_EQ(h.continuity->requests(), (std::vector<std::size_t>{0}));
    EXPECT_EQ(h.state().notice,
              "Enter the password for Home. Shared password unavailable: the Wi-Fi continuity "
              "service returned an invalid lookup reply");
    ASSERT_EQ(h.state().expanded_network, "Home");
    ASSERT_TRUE(h.pane->wifi_password("Home").has_value());
    mirn::secret::SecretBuffer typed = *h.pane->wifi_password("Home");
    typed.set(std::string_view("correct horse"));
    h.press(keys::join("Home"));
    EXPECT_EQ(h.dispatcher->passphrases(), (std::vector<std::string>{"correct horse"}));
    EXPECT_EQ(h.continuity->sealed(), (std::vector<std::string>{"correct horse"}));
    EXPECT_TRUE(typed.is_empty());
    EXPECT_FALSE(h.pane->wifi_password("Home").has_value());
    EXPECT_EQ(h.state().notice, "Connected to Home. Password sealed for your certified devices.");
}

// Join on an enterprise network's password form says at once, under the form, that it signs in
// through the enterprise form: the form stays with the keyboard, and no join is tried.
TEST(NetworkPane, JoinOnAnEnterpriseNetworkIsRefusedUnderItsForm) {
    NetworkHarness h;
    doc::put_text(h.document(), keys::kExpanded, "Campus");
    h.fixture.settle();
    ASSERT_EQ(h.state().expanded_network, "Campus");
    h.press(keys::join("Campus"));
    const std::string said =
        "\"Campus\" uses enterprise sign-in; set it up with \"Set up enterprise\" below the "
        "networks.";
    EXPECT_EQ(h.state().expanded_network, "Campus");
    const std::optional<double> gap = said_below(h.fixture.pane(), "settings.network.join.Campus", said);
    ASSERT_TRUE(gap.has_value()) << "not said on the page";
    EXPECT_GE(*gap, 0.0);
    EXPECT_LT(*gap, 30.0);
    for (const std::string& call : h.dispatcher->calls()) EXPECT_EQ(call.find("Campus"), std::string::npos) << call;
}

// A profile may be called anything: the network it joins is what makes a network saved, and a
// saved network joins with the secret its profile keeps instead of asking again.
TEST(NetworkPane, ASavedNetworkIsKnownByItsSsidWhateverItsProfileIsCalled) {
    NetworkHarness h;
    ASSERT_TRUE(mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        for (auto& profile : doc["network"]["profiles"]) {
            if (profile.value("ssid", "") == "Flat 4B") profile["name"] = "Loft (home)";
        }
        return true;
    }));
    h.networks.push_back(visible("Flat 4B", os_net::security_wpa_psk, 3));
    h.press(keys::kRefresh);
    h.press(keys::connect("Flat 4B"));
    EXPECT_EQ(h.dispatcher->passphrases(), (std::vector<std::string>{""}));
    EXPECT_NE(h.state().expanded_network, "Flat 4B") << "asked for the password again";
}

TEST(NetworkPane, WithSharingOffAJoinNeitherLooksUpNorSeals) {
    NetworkHarness h(/*sharing=*/false);
    h.press(keys::connect("Home"));
    EXPECT_EQ(h.state().notice, "Enter the password for Home.");
    h.pane->wifi_password("Home")->set(std::string_view("correct horse"));
    h.press(keys::join("Home"));
    EXPECT_TRUE(h.continuity->requests().empty());
    EXPECT_EQ(h.state().notice, "Connected to Home.");
    // Sharing a saved profile is refused with the reason.
    const std::string uuid = h.state().saved_profiles.front().uuid;
    h.press(keys::share(uuid));
    EXPECT_TRUE(h.continuity->requests().empty());
    EXPECT_EQ(h.state().notice,
              "Could not configure saved Wi-Fi profile: Wi-Fi sharing is turned off in Devices & Sync");
}

TEST(NetworkPane, DroppingThePaneWipesEverySecretItHolds) {
    NetworkHarness h;
    mirn::secret::SecretBuffer hotspot = h.pane->hotspot_password();
    mirn::secret::SecretBuffer pin = h.pane->mobile_pin();
    hotspot.set(std::string_view("hotspot-pass"));
    pin.set(std::string_view("1234"));
    h.fixture.drop_pane();
    EXPECT_TRUE(hotspot.is_empty());
    EXPECT_TRUE(pin.is_empty());
}

TEST(NetworkPane, NoNetworkNameReachesAnotherSecret) {
    NetworkHarness h;
    // Names a network could carry that once named the fixed fields' buffers.
    const std::vector<std::string> names = {"__mobile_pin", "__enterprise_password"};
    for (const std::string& name : names) {
        h.networks.push_back(visible(name, os_net::security_wpa_psk, 3));
    }
    h.press(keys::kRefresh);
    mirn::secret::SecretBuffer pin = h.pane->mobile_pin();
    mirn::secret::SecretBuffer enterprise = h.pane->enterprise_password();
    pin.set(std::string_view("2468"));
    enterprise.set(std::string_view("corp-secret"));
    for (const std::string& name : names) {
        h.press(keys::connect(name));
        ASSERT_EQ(h.state().expanded_network, name);
        ASSERT_TRUE(h.pane->wifi_password(name).has_value()) << name;
        EXPECT_TRUE(h.pane->wifi_password(name)->is_empty()) << name;
        h.pane->wifi_password(name)->set(std::string_view("its-own-password"));
        h.press(keys::join(name));  // joins with its own password, and closes the form
    }
    EXPECT_EQ(h.dispatcher->passphrases(),
              (std::vector<std::string>{"its-own-password", "its-own-password"}));
    EXPECT_EQ(pin.get().view(), "2468");
    EXPECT_EQ(enterprise.get().view(), "corp-secret");
}

TEST(NetworkPane, SimUnlockTakesThePinOutOfItsField) {
    NetworkHarness h;
    mirn::secret::SecretBuffer pin = h.pane->mobile_pin();
    pin.set(std::string_view("1234"));
    h.press(keys::kMobileUnlock);
    EXPECT_TRUE(pin.is_empty());
    EXPECT_EQ(h.state().notice, "SIM unlocked.");
}

TEST(NetworkPane, TheHotspotQrOpensOnlyForAConfigurationThatValidates) {
    NetworkHarness h;
    mirn::secret::SecretBuffer password = h.pane->hotspot_password();
    password.set(std::string_view("short"));
    h.press(keys::kHotspotQr);
    EXPECT_FALSE(h.state().qr_visible);
    // The validation's own words, after what each button's press did not do: the second press,
    // refused for the same reason, is told as news.
    EXPECT_EQ(h.state().notice,
              "The QR code was not shown: the hotspot password must be 8 to 63 characters");
    EXPECT_TRUE(h.shows_text(*h.state().notice));
    EXPECT_FALSE(h.shows_node("qr_widget"));
    h.press(keys::kHotspotApply);
    EXPECT_EQ(h.state().notice,
              "The hotspot was not started: the hotspot password must be 8 to 63 characters");
    EXPECT_TRUE(h.shows_text(*h.state().notice));
    EXPECT_FALSE(h.state().changes_busy);
    password.set(std::string_view("long enough pass"));
    h.press(keys::kHotspotQr);
    EXPECT_TRUE(h.state().qr_visible);
    EXPECT_TRUE(h.shows_node("qr_widget"));
    EXPECT_TRUE(h.shows_text("Scan to join. The QR code contains the hotspot password."));
}

TEST(NetworkPane, ThePageShowsEveryCardWithItsGlyphs) {
    // Tall enough for the whole page in one frame.
    NetworkHarness h(false, {1280, 4200});
    h.press(keys::kEnterpriseEditor);
    h.press(keys::kAdvanced);
    for (std::string_view text : {"Home", "Cafe", "Campus", "Office", "Run diagnostics",
                                  "Apply and start", "Save and connect", "Apply policy"}) {
        EXPECT_TRUE(h.shows_text(text)) << text;
    }
    mirn::secret::SecretBuffer password = h.pane->hotspot_password();
    password.set(std::string_view("long enough pass"));
    h.press(keys::kHotspotQr);
    h.press(keys::connect("Home"));
    h.fixture.save_frame("network-pane-whole");
}

// The Wi-Fi card closes with its note whether Wi-Fi is on or off, and says only what the page
// does: it scans and joins through NetworkManager's bus interface, no command-line tool.
TEST(NetworkPane, TheWifiCardKeepsItsNoteWithWifiOnAndOff) {
    constexpr std::string_view kNote = "Secure networks prompt for a password before joining.";
    NetworkHarness h;
    EXPECT_TRUE(h.shows_text(kNote));

    h.change_device("\"wifi_enabled\": true", "\"wifi_enabled\": false");
    h.fixture.rebuild_pane();
    h.fixture.settle();
    ASSERT_TRUE(h.shows_text("Wi-Fi is off"));
    EXPECT_FALSE(h.shows_text("Home"));
    EXPECT_TRUE(h.shows_node("settings.network.refresh"));
    EXPECT_TRUE(h.shows_text(kNote));
}

// The enterprise password, named "Password" as the hotspot's is, is described by its own form,
// not by the label of the list above it.
TEST(NetworkPane, TheEnterprisePasswordIsDescribedByItsForm) {
    NetworkHarness h(false, {1280, 4200});
    h.press(keys::kEnterpriseEditor);
    const auto password = spoken_node(h.fixture.driver().root(), "network.enterprise.password");
    ASSERT_TRUE(password);
    EXPECT_EQ(password->label, "Password");
    EXPECT_EQ(password->description, "Enterprise Wi-Fi");
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

TEST(NetworkPaneSignIn, WithoutAPortalTheLookupFailureIsShownAndNothingOpens) {
    NetworkHarness h;
    h.press(panes::network::keys::kCaptivePortalOpen);
    EXPECT_TRUE(h.pages.empty());
    ASSERT_TRUE(h.state().notice.has_value());
    EXPECT_TRUE(h.state().notice->starts_with("Could not open network sign-in: ")) << *h.state().notice;
}

TEST(NetworkPaneChooser, AChosenFileReplacesTheWholeCaFieldAndCancellingKeepsIt) {
    namespace keys = panes::network::keys;
    NetworkHarness h;
    doc::put_editable(h.document(), keys::kEnterpriseCa, "/a/very/long/path/that/goes/away.pem");
    h.chosen = std::vector<mirn::portal_xdg::ChosenFile>{
        {"file:///etc/ssl/org.pem", "/etc/ssl/org.pem"}, {"file:///x.pem", "/x.pem"}};
    h.press(keys::kEnterpriseCaChoose);
    EXPECT_EQ(doc::text(h.document(), keys::kEnterpriseCa), "/etc/ssl/org.pem");
    EXPECT_EQ(h.state().notice, "CA certificate selected.");
    h.chosen = std::vector<mirn::portal_xdg::ChosenFile>{};
    h.press(keys::kEnterpriseCaChoose);
    EXPECT_EQ(doc::text(h.document(), keys::kEnterpriseCa), "/etc/ssl/org.pem");
    h.chosen = std::unexpected(mirn::portal_xdg::PortalError{"no portal"});
    h.press(keys::kEnterpriseCaChoose);
    EXPECT_EQ(h.state().notice, "Could not choose certificate: no portal");
    // A path the field cannot hold as text is refused in words and the last choice stays.
    h.chosen =
        std::vector<mirn::portal_xdg::ChosenFile>{{"file:///etc/ssl/%FF.pem", "/etc/ssl/\xff.pem"}};
    h.press(keys::kEnterpriseCaChoose);
    EXPECT_EQ(doc::text(h.document(), keys::kEnterpriseCa), "/etc/ssl/org.pem");
    EXPECT_EQ(h.state().notice,
              "Could not choose certificate: " + std::string(panes::network::kCaPathNotText));
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

TEST(NetworkPaneWired, WithoutAWiredPortTheRequestFailsAndTheSwitchStaysPut) {
    namespace keys = panes::network::keys;
    NetworkHarness h;
    h.change_device("\"present\": true", "\"present\": false");
    h.fixture.rebuild_pane();
    h.fixture.settle();
    ASSERT_FALSE(h.state().wired.interface_name.has_value());
    EXPECT_EQ(h.hand(netop::SetWiredEnabled{true}),
              OperationStatus(operation_status::Failed{
                  key_of(netop::SetWiredEnabled{true}),
                  "wired networking is unavailable on this device"}));
    doc::put(h.document(), keys::kWiredEnabled, true);
    h.fixture.settle();
    EXPECT_EQ(doc::flag(h.document(), keys::kWiredEnabled), false);
    EXPECT_TRUE(h.dispatcher->calls().empty());
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// The control document outlives the page: a Network page opened again after the device changed
// elsewhere shows the device as it is now and writes none of the old values back.
TEST(NetworkPaneReadings, APageOpenedAgainStartsFromTheDeviceAsItIsNow) {
    namespace keys = panes::network::keys;
    NetworkHarness h;
    ASSERT_EQ(doc::flag(h.document(), keys::vpn("Office")), false);
    ASSERT_EQ(doc::flag(h.document(), keys::kWifiEnabled), true);
    h.change_device("\"wifi_enabled\": true", "\"wifi_enabled\": false");
    h.change_device("\"airplane_mode\": false", "\"airplane_mode\": true");
    h.vpns = {{"Office", true}};

    h.fixture.rebuild_pane();
    h.fixture.settle();
    EXPECT_EQ(h.dispatcher->calls(), std::vector<std::string>{});
    EXPECT_EQ(doc::flag(h.document(), keys::vpn("Office")), true);
    EXPECT_EQ(doc::flag(h.document(), keys::kAirplaneMode), true);
    EXPECT_EQ(doc::flag(h.document(), keys::kWifiEnabled), false);
    EXPECT_FALSE(h.state().wifi_enabled);
}

TEST(NetworkPaneReadings, AReadingTakenBeforeAFlipDoesNotUndoIt) {
    namespace keys = panes::network::keys;
    NetworkHarness h;
    const int before = h.readings;
    doc::put(h.document(), keys::kRefresh, true);
    h.fixture.turn();  // the refresh's reading starts
    for (int i = 0; i < 500 && h.readings == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // its result is published
    // The person flips the switches after the reading and before the pane sees it.
    doc::put(h.document(), keys::kWiredEnabled, false);
    doc::put(h.document(), keys::kAirplaneMode, true);
    h.fixture.settle();
    EXPECT_EQ(h.dispatcher->calls(), (std::vector<std::string>{"wired off", "airplane on"}));
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// A job whose task throws ends like a failed one: its slot goes idle, the queue behind it drains,
// the request it carried ends, and the person reads why.
TEST(NetworkPaneStoppedJobs, AThrowingChangeEndsItsRequestAndTheQueueDrains) {
    NetworkHarness h;
    mirn::log::CaptureForTesting log;
    h.dispatcher->throw_on("airplane on", "radio layer crashed");
    const std::string stopped =
        "A network change stopped: the network change stopped: task failed: radio layer crashed";
    EXPECT_EQ(h.hand(netop::SetAirplaneMode{true}), failed(netop::SetAirplaneMode{true}, stopped));
    EXPECT_EQ(h.state().notice, stopped);
    EXPECT_FALSE(h.state().changes_busy);
    EXPECT_EQ(log.count("network change stopped"), 1U);

    // Changes queued behind a stopping one are still applied, in order.
    doc::put(h.document(), keys::kAirplaneMode, true);
    doc::put(h.document(), keys::kHotspot, true);
    doc::put(h.document(), keys::kMobileBroadband, true);
    h.fixture.settle();
    const std::vector<std::string> calls = h.dispatcher->calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"airplane on", "hotspot on", "mobile on"}));
    EXPECT_FALSE(h.state().changes_busy);
    EXPECT_TRUE(h.fixture.idle());
}

TEST(NetworkPaneStoppedJobs, AThrowingQueryGivesTheStoppedSnapshotAndKeepsTheReadings) {
    NetworkHarness h;
    const os_net::Connectivity before = h.state().connectivity;
    const bool wired = h.state().wired.enabled;
    h.scan_throws = "scanner crashed";
    EXPECT_EQ(h.hand(netop::Refresh{}),
              failed(netop::Refresh{}, "Could not refresh network list: the network query "
                                       "stopped: task failed: scanner crashed"));
    EXPECT_FALSE(h.state().refreshing);
    EXPECT_EQ(h.state().connectivity, before);
    EXPECT_EQ(h.state().wired.enabled, wired);
    // The next reading is taken as usual.
    h.scan_throws.reset();
    EXPECT_EQ(h.hand(netop::Refresh{}), succeeded(netop::Refresh{}, "Network list refreshed."));
    EXPECT_EQ(h.state().wifi_networks.size(), h.networks.size());
}

TEST(NetworkPaneStoppedJobs, AThrowingWorkerAnswersForItsJob) {
    NetworkHarness h(/*sharing=*/true);
    h.continuity->throws = "continuity file unreadable";
    h.press(keys::connect("Home"));
    EXPECT_EQ(h.state().notice,
              "Could not configure Home: task failed: continuity file unreadable");
    EXPECT_TRUE(h.fixture.idle());
    // The join is no longer in flight: connecting again asks again.
    h.continuity->throws.reset();
    h.press(keys::connect("Home"));
    EXPECT_EQ(h.continuity->requests().size(), 2U);
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// The device's network service answers nothing: no list is claimed empty, the port is not
// claimed unplugged, and no switch claims on or off.
TEST(NetworkPaneUnread, WhatCouldNotBeReadIsNeverShownAsEmptyOrOff) {
    NetworkHarness h;
    const std::string device = h.fixture.home().device_document();
    std::ofstream(h.fixture.home().device_file()) << "not a device";
    h.vpn_failure = "NetworkManager is not running on this system";
    h.fixture.rebuild_pane();
    h.fixture.settle();
    ASSERT_TRUE(h.state().status_loaded);
    for (const char* claim :
         {"No saved Wi-Fi networks.", "Plug in an Ethernet cable to use a wired connection.",
          "No VPN profiles yet. Corvane can import WireGuard and OpenVPN configurations.",
          "Not connected"}) {
        EXPECT_FALSE(h.shows_text(claim)) << claim;
    }
    EXPECT_TRUE(h.shows_text("Saved networks could not be read."));
    EXPECT_TRUE(h.shows_text("VPN profiles could not be read."));
    EXPECT_EQ(value_after(h.fixture.pane(), "Ethernet"), "Not reported");
    for (const char* id : {"network.wifi", "settings.network.airplane", "settings.network.hotspot"}) {
        const auto node = node_with_id(h.fixture.pane(), id);
        ASSERT_TRUE(node) << id;
        EXPECT_EQ(node->checked, std::nullopt) << id;
        EXPECT_FALSE(node->enabled) << id;
    }
    const auto policy = node_with_id(h.fixture.pane(), "settings.network.advanced");
    ASSERT_TRUE(policy);
    EXPECT_FALSE(policy->enabled);
    h.fixture.save_frame("network-pane-unread");

    // Once the service answers again, the lists and the port are shown as read.
    std::ofstream(h.fixture.home().device_file()) << device;
    h.vpn_failure.reset();
    h.press(keys::kRefresh);
    EXPECT_TRUE(h.state().profiles_read);
    EXPECT_TRUE(h.state().vpn_read);
    EXPECT_TRUE(h.state().wired_read);
    EXPECT_FALSE(h.shows_text("VPN profiles could not be read."));
    EXPECT_FALSE(h.shows_text("Saved networks could not be read."));
    EXPECT_TRUE(h.shows_text("Harbour Lab"));
}

// A profile that appears while the page is open (made by joining a network, or elsewhere) shows
// the service's auto-connect, and one flip sends the new value.
TEST(NetworkPaneReadings, AProfileReadAfterThePageOpenedShowsAndChangesItsAutoConnect) {
    NetworkHarness h;
    const std::string uuid = "0f1e2d3c-0000-4000-8000-00000000beef";
    auto device = nlohmann::json::parse(h.fixture.home().device_document());
    auto& profiles = device["network"]["profiles"];
    const std::size_t before = profiles.size();
    profiles.push_back({{"uuid", uuid}, {"name", "Kiosk"}, {"type", "802-11-wireless"},
                        {"ssid", "Kiosk"}, {"autoconnect", true}, {"has_secret", false},
                        {"ipv4", {{"method", "auto"}, {"addresses", nlohmann::json::array()},
                                  {"gateway", nullptr}, {"dns", nlohmann::json::array()}}},
                        {"proxy", nullptr}, {"metered", 0}, {"mac_policy", 2}});
    std::ofstream(h.fixture.home().device_file()) << device.dump(2);
    h.press(keys::kRefresh);
    ASSERT_EQ(h.state().saved_profiles.size(), before + 1);
    EXPECT_EQ(doc::flag(h.document(), keys::autoconnect(uuid)), true);
    const auto shown = node_with_id(h.fixture.pane(), keys::autoconnect(uuid));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->checked, true);

    auto autoconnect_at_device = [&]() -> std::optional<bool> {
        const auto now = nlohmann::json::parse(h.fixture.home().device_document());
        for (const auto& p : now["network"]["profiles"]) {
            if (p["uuid"] == uuid) return p["autoconnect"].get<bool>();
        }
        return std::nullopt;
    };
    doc::put(h.document(), keys::autoconnect(uuid), false);
    h.fixture.settle();
    EXPECT_EQ(autoconnect_at_device(), false);
    EXPECT_EQ(doc::flag(h.document(), keys::autoconnect(uuid)), false);
}

// The connection policy editor takes the keyboard when its button opens it, and only then: left
// open, it shows another profile when one is joined or forgotten, with controls of other ids, and
// the keyboard and the view stay with what the person is on (a joined network's Connect pressed
// by Return), not pulled down to the editor's first list.
TEST(NetworkPanePolicy, TheOpenEditorTakesTheKeyboardOnlyWhenItsButtonOpensIt) {
    NetworkHarness h;
    const nlohmann::json seeded = nlohmann::json::parse(h.fixture.home().device_document());
    // Each network's profile has a uuid of its own, as the service gives it.
    const auto uuid_of = [](const std::string& name) {
        return std::string("0f1e2d3c-0000-4000-8000-00000000000") + (name == "Home" ? "1" : "2");
    };
    const auto with_wifi_profiles = [&](std::vector<std::string> names) {
        nlohmann::json device = seeded;
        nlohmann::json kept = nlohmann::json::array();
        for (const auto& p : device["network"]["profiles"]) {
            if (p["type"] != "802-11-wireless") kept.push_back(p);
        }
        for (const std::string& name : names) {
            nlohmann::json made = {{"uuid", uuid_of(name)},
                                   {"name", name}, {"type", "802-11-wireless"}, {"ssid", name},
                                   {"autoconnect", true}, {"has_secret", false},
                                   {"ipv4", {{"method", "auto"},
                                             {"addresses", nlohmann::json::array()},
                                             {"gateway", nullptr},
                                             {"dns", nlohmann::json::array()}}},
                                   {"proxy", nullptr}, {"metered", 0}, {"mac_policy", 2}};
            kept.push_back(std::move(made));
        }
        device["network"]["profiles"] = std::move(kept);
        std::ofstream(h.fixture.home().device_file()) << device.dump(2);
        h.press(keys::kRefresh);
    };
    const auto holder = [&] { return focused_id(h.fixture); };

    with_wifi_profiles({"Home", "Cafe"});
    ASSERT_EQ(h.fixture.activate("settings.network.advanced", "click").state,
              mirn::ui::host::OutcomeState::Completed);
    h.fixture.settle();
    EXPECT_EQ(holder(), std::string(keys::kAdvancedProfile)) << "the editor opened by its button";

    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    for (const Case& c : {Case{"one of two forgotten elsewhere", {"Home", "Cafe"}, {"Home"}},
                          Case{"the first joined while none was saved", {}, {"Cafe"}},
                          Case{"the only one forgotten and another joined", {"Home"}, {"Cafe"}},
                          // Its list to choose between the two comes, with an id of its own.
                          Case{"a second joined beside the one saved", {"Home"},
                               {"Home", "Cafe"}}}) {
        with_wifi_profiles(c.before);
        // The person tabs to the Wi-Fi switch, over the list of networks.
        mirn::toolkit::Widget* wifi =
            mirn::ui::focus::focusable_with_id(h.fixture.driver().root(), "network.wifi");
        ASSERT_NE(wifi, nullptr) << c.name;
        h.fixture.driver().interaction().focus().focus(*wifi);
        h.fixture.settle();
        const auto was = node_with_id(h.fixture.pane(), "network.wifi");
        ASSERT_TRUE(was) << c.name;
        with_wifi_profiles(c.after);
        ASSERT_TRUE(h.shows_node(keys::metered(uuid_of(c.after.front())))) << c.name;
        EXPECT_EQ(holder(), "network.wifi") << c.name;
        const auto now = node_with_id(h.fixture.pane(), "network.wifi");
        ASSERT_TRUE(now) << c.name;
        EXPECT_EQ(now->bounds.y0, was->bounds.y0) << c.name << ": the view moved";
    }
}

// A wired change the device refuses puts the switch back and says why in the Wired card.
TEST(NetworkPaneWired, AFailedWiredChangeSaysWhyOnThePage) {
    NetworkHarness h;
    const bool was = h.state().wired.enabled;
    const std::string change = was ? "wired off" : "wired on";
    const std::string said = "Could not change wired networking: no carrier on eth0";
    h.dispatcher->fail(change, "no carrier on eth0");
    doc::put(h.document(), keys::kWiredEnabled, !was);
    h.fixture.settle();
    EXPECT_EQ(doc::flag(h.document(), keys::kWiredEnabled), was);
    EXPECT_TRUE(h.shows_text(said));
    h.fixture.save_frame("network-pane-wired-failed");
    // The next change that succeeds takes the line down.
    h.dispatcher->heal(change);
    doc::put(h.document(), keys::kWiredEnabled, !was);
    h.fixture.settle();
    EXPECT_FALSE(h.shows_text(said));
}

// A switch whose change fails says why right under it, at the top of the card it heads, in the
// order they are flipped: the wired switch's refusal was drawn after its whole IPv4 editor, and the
// hotspot's under the card's status, out of sight when the card stands at the window's foot.
TEST(NetworkPaneWired, AFailedSwitchSaysWhyRightUnderIt) {
    NetworkHarness h;
    struct Case {
        std::string_view key;
        const char* id;
        const char* call;
        const char* said;
    };
    const Case cases[] = {
        {keys::kWiredEnabled, "network.wired", "wired",
         "Could not change wired networking: no carrier on eth0"},
        {keys::kAirplaneMode, "settings.network.airplane", "airplane",
         "Could not change airplane state: the radios are blocked"},
        {keys::kHotspot, "settings.network.hotspot", "hotspot",
         "Could not change hotspot state: Wi-Fi is turned off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const bool was = doc::flag(h.document(), c.key).value_or(false);
        const std::string reason = std::string(c.said).substr(std::string(c.said).find(": ") + 2);
        h.dispatcher->fail(std::string(c.call) + (was ? " off" : " on"), reason);
        doc::put(h.document(), c.key, !was);
        h.fixture.settle();
        EXPECT_EQ(doc::flag(h.document(), c.key), was);
        const auto toggle = node_with_id(h.fixture.pane(), c.id);
        ASSERT_TRUE(toggle.has_value());
        std::optional<mirn::toolkit::AccessibilityNode> text;
        for (const auto& node : page_nodes(h.fixture.pane())) {
            if (node.label == c.said) text = node;
        }
        ASSERT_TRUE(text.has_value()) << "not said on the page";
        const double gap = text->bounds.y0 - toggle->bounds.y1;
        EXPECT_GE(gap, 0.0);
        EXPECT_LT(gap, 30.0) << "drawn " << gap << " px under its switch";
    }
    h.fixture.save_frame("network-pane-switch-refused");
}

// Airplane mode turned on by the page, the change answered, but the radios read still on: the
// switch turns back and says why, where it would turn back with no word.
TEST(NetworkPaneWired, AnAirplaneModeTheRadiosDidNotFollowIsSaidUnderItsSwitch) {
    NetworkHarness h;  // its dispatcher changes nothing: the radios stay on
    const std::string words = "Airplane mode did not turn on: the radios are still on.";
    doc::put(h.document(), keys::kAirplaneMode, true);
    ASSERT_TRUE(h.fixture.settles_to([&] { return h.shows_text(words); }));
    EXPECT_EQ(doc::flag(h.document(), keys::kAirplaneMode), false);
    const std::optional<double> gap = said_below(h.fixture.pane(), "settings.network.airplane", words);
    ASSERT_TRUE(gap.has_value());
    EXPECT_GE(*gap, 0.0);
    EXPECT_LT(*gap, 30.0);
}

// Refresh whose list comes back as it was still says so under its button; so does Run
// diagnostics, whose report runs on below it, out of the window at the page's foot.
TEST(NetworkPaneTools, ARefreshAndDiagnosticsAreAnsweredUnderTheirButtons) {
    NetworkHarness h;
    const std::tuple<std::string_view, std::string, std::string> tools[] = {
        {keys::kRefresh, "settings.network.refresh", "Network list refreshed."},
        {keys::kDiagnosticsRun, std::string(keys::kDiagnosticsId), "Network diagnostics completed."},
    };
    for (const auto& [key, id, words] : tools) {
        SCOPED_TRACE(id);
        h.press(key);
        ASSERT_TRUE(h.fixture.settles_to([&] { return h.shows_text(words); }));
        const std::optional<double> gap = said_below(h.fixture.pane(), id, words);
        ASSERT_TRUE(gap.has_value());
        EXPECT_GE(*gap, 0.0);
        EXPECT_LT(*gap, 30.0);
    }
}

// "Open Corvane" that cannot open Corvane says why under the button pressed, the card's own and a
// VPN row's (naming its connection) alike; a press that opens it takes that line down.
TEST(NetworkPaneTools, CorvaneThatDoesNotOpenIsSaidUnderItsButton) {
    NetworkHarness h;
    // The button's entry, its id, and what it says when Corvane is not installed.
    const std::tuple<std::string, std::string, std::string> buttons[] = {
        {std::string(keys::kCorvaneOpen), "settings.network.corvane.open",
         "Corvane did not open: Corvane is not installed"},
        {keys::corvane("Office"), "settings.network.corvane.Office",
         "Corvane did not open for Office: Corvane is not installed"},
    };
    for (const auto& [key, id, words] : buttons) {
        SCOPED_TRACE(id);
        h.open_failure = "Corvane is not installed";
        h.press(key);
        const std::optional<double> gap = said_below(h.fixture.pane(), id, words);
        ASSERT_TRUE(gap.has_value()) << "not said on the page";
        EXPECT_GE(*gap, 0.0);
        EXPECT_LT(*gap, 30.0);

        h.open_failure.reset();
        h.press(key);
        EXPECT_FALSE(h.shows_text(words));
    }
    EXPECT_EQ(h.opened, (std::vector<std::string>{"(none)", "(none)", "Office", "Office"}));
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// What the person typed into the IPv4 editor and has not applied stays while the service is
// read again: a restarted NetworkManager lists its profiles again only once it loaded them, and
// the profile coming back did not put its old values over the typing.
TEST(NetworkPaneReadings, TheIpv4EditorKeepsWhatWasTypedWhileTheServiceRestarts) {
    namespace keys = panes::network::keys;
    NetworkHarness h;
    ASSERT_TRUE(h.state().ipv4_profile.has_value());
    const std::string uuid = *h.state().ipv4_profile;
    doc::put_editable(h.document(), keys::ipv4("dns", uuid), "9.9.9.9, 1.1.1.1");
    h.fixture.settle();

    const std::string before = h.fixture.home().device_document();
    auto device = nlohmann::json::parse(before);
    device["network"]["profiles"] = nlohmann::json::array();
    std::ofstream(h.fixture.home().device_file()) << device.dump(2);
    h.press(keys::kRefresh);
    ASSERT_TRUE(h.state().saved_profiles.empty());
    std::ofstream(h.fixture.home().device_file()) << before;
    h.press(keys::kRefresh);
    ASSERT_FALSE(h.state().saved_profiles.empty());
    EXPECT_EQ(doc::text(h.document(), keys::ipv4("dns", uuid)), "9.9.9.9, 1.1.1.1");
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// A crowded building's scan: only the rows near the window are built, and every network the
// scan kept is reached all the same, by the keyboard, by a reader of the whole accessible tree
// and by a press on its Connect; only a scan cut at its limit says more may exist.
TEST(NetworkPaneWifiList, EveryNetworkTheScanKeptIsReachedWhileOnlyThoseInViewAreBuilt) {
    struct Case {
        std::size_t networks;
        bool cut;
    };
    for (const Case c : {Case{256, true}, Case{80, false}}) {
        SCOPED_TRACE(c.networks);
        NetworkHarness h(false, {1280, 800}, /*scrolled=*/true);
        h.networks.clear();
        for (std::size_t i = 0; i < c.networks; ++i) {
            h.networks.push_back(
                visible("Net " + std::to_string(i), os_net::security_wpa_psk, 2));
        }
        h.fixture.rebuild_pane();
        h.fixture.settle();
        ASSERT_EQ(h.state().wifi_networks.size(), c.networks);
        EXPECT_LT(built_with_prefix(h.fixture, "settings.network.connect."), std::size_t{40});
        EXPECT_EQ(h.shows_text("Only the first 256 Wi-Fi networks are listed here; there may be "
                               "more."),
                  c.cut);
        EXPECT_FALSE(shows_text_beginning(h.fixture.driver().root(), "At least"));

        for (const bool together : {false, true}) {
            SCOPED_TRACE(together ? "keys together" : "a key a turn");
            const std::vector<std::string> passed =
                tab_from(h.fixture, "settings.network.connect.Net 1", 70, together);
            for (int i = 2; i <= 70; ++i) {
                const std::string connect = "settings.network.connect.Net " + std::to_string(i);
                EXPECT_NE(std::ranges::find(passed, connect), passed.end()) << connect;
            }
        }

        const std::string last = "Net " + std::to_string(c.networks - 1);
        h.fixture.driver().build_whole_tree();
        EXPECT_TRUE(node_with_id(h.fixture.driver().root(), "settings.network.connect." + last))
            << "the accessible tree lists " << last;
        h.fixture.turn();

        const auto pressed = h.fixture.activate("settings.network.connect." + last, "click");
        EXPECT_NE(pressed.state, mirn::ui::host::OutcomeState::Failed)
            << pressed.message.value_or("");
        h.fixture.settle();
        EXPECT_EQ(h.state().expanded_network, last);
        const auto connect = node_with_id(h.fixture.pane(), "settings.network.connect." + last);
        ASSERT_TRUE(connect);
        EXPECT_EQ(connect->label, "Cancel");
        EXPECT_TRUE(h.shows_node(keys::password_field(last))) << "its join form opened";
    }
}

}  // namespace
}  // namespace settings::testing
