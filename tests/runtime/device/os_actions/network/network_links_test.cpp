/*
 * Tests the network actions against the simulated device document of DeviceTest, checking how one
 * change carries over to the others. Turning wired off, joining a portal network or entering
 * airplane mode moves connectivity, VPN state, diagnostics and the radio flags. Some tests edit
 * the document directly to remove the wired port, unlock the SIM or empty the modem list, then
 * check the exact message the action gives.
 */
#include "../device_fixture.hpp"
#include "os_actions/network/network.hpp"

namespace {

using mirn::secret::SecretString;
using os_actions_test::Json;
namespace network = mirn::os_actions::network;

using LinksTest = os_actions_test::DeviceTest;

TEST_F(LinksTest, WiredPortReportsItsConnectionAndFollowsItsSwitch) {
    auto wired = network::get_wired();
    // get_wired gives a result that holds an optional. The outer check is for failure, and the
    // inner one is for a port being present.
    ASSERT_TRUE(wired && *wired);
    EXPECT_EQ((*wired)->interface_name, "enp0s31f6");
    EXPECT_EQ((*wired)->connection_name, "Wired connection 1");
    EXPECT_EQ((*wired)->ipv4_address, "192.168.1.42/24");
    EXPECT_TRUE((*wired)->enabled);

    ASSERT_TRUE(network::set_wired(false));
    wired = network::get_wired();
    ASSERT_TRUE(wired && *wired);
    EXPECT_FALSE((*wired)->enabled);
    // A disabled port reports no address rather than the one it had.
    EXPECT_EQ((*wired)->ipv4_address, std::nullopt);
    // The switch is written back into the document, not only reported.
    EXPECT_EQ(document().at("network").at("wired").at("enabled"), false);

    // With the port marked absent, reading still succeeds and gives an empty optional, while
    // setting the port fails.
    edit([](Json& doc) { doc.at("network").at("wired")["present"] = false; });
    wired = network::get_wired();
    ASSERT_TRUE(wired);
    EXPECT_FALSE(wired->has_value());
    EXPECT_EQ(network::set_wired(true).error().text(), "the device has no wired network port");
}

TEST_F(LinksTest, ConnectivityFollowsTheRoutesOut) {
    EXPECT_EQ(network::get_connectivity(), network::kConnectivityFull);
    ASSERT_TRUE(network::set_wired(false));
    EXPECT_EQ(network::get_connectivity(), network::kConnectivityFull);  // still on Wi-Fi

    // Joining this network with no password moves connectivity to the portal state, and its login
    // URI becomes readable.
    ASSERT_TRUE(network::connect_wifi("Harbour Guest", std::nullopt));
    EXPECT_EQ(network::get_connectivity(), network::kConnectivityPortal);
    EXPECT_EQ(network::captive_portal_uri(), "http://portal.harbour-guest.example/login");

    // Airplane mode leaves no route out, so connectivity drops to none and the portal URI turns
    // into an error.
    ASSERT_TRUE(network::set_airplane_mode(true));
    EXPECT_EQ(network::get_connectivity(), network::kConnectivityNone);
    EXPECT_EQ(network::captive_portal_uri().error().text(),
              "no captive portal was detected on the current network");
}

TEST_F(LinksTest, VpnNeedsAWayOutAndDropsWhenItIsGone) {
    // VPN names are matched exactly, and Home is not one of the document's VPNs.
    EXPECT_EQ(network::set_vpn_connection("Home", true).error().text(),
              "VPN connection \"Home\" does not exist");
    ASSERT_TRUE(network::set_vpn_connection("Office WireGuard", true));
    auto vpns = network::list_vpn_connections();
    ASSERT_TRUE(vpns);
    EXPECT_TRUE((*vpns)[0].active);
    EXPECT_EQ((*vpns)[0].vpn_type, "wireguard");

    // With both wired and Wi-Fi gone, the active VPN is dropped, and starting it again is refused
    // with the reason.
    ASSERT_TRUE(network::set_wired(false));
    ASSERT_TRUE(network::set_airplane_mode(true));
    vpns = network::list_vpn_connections();
    ASSERT_TRUE(vpns);
    EXPECT_FALSE((*vpns)[0].active);
    EXPECT_EQ(network::set_vpn_connection("Office WireGuard", true).error().text(),
              "cannot start \"Office WireGuard\": the device has no internet connection");
}

TEST_F(LinksTest, HotspotTakesTheRadioAndListsClientsOnlyWhileActive) {
    auto clients = network::list_hotspot_clients();
    ASSERT_TRUE(clients);
    EXPECT_TRUE(clients->empty());

    // The configuration takes the SSID, the password and band 2. Below, the SSID and band are read
    // back from the document, and the password must not appear anywhere in its dumped text.
    network::HotspotConfiguration config{"Dana's laptop", SecretString("tether-me-2026"), 2};
    ASSERT_TRUE(network::configure_hotspot(config));
    const Json hotspot = document().at("network").at("hotspot");
    EXPECT_EQ(hotspot.at("ssid"), "Dana's laptop");
    EXPECT_EQ(hotspot.at("band"), 2);
    EXPECT_EQ(document().dump().find("tether-me-2026"), std::string::npos);

    // Once configured, the hotspot is active, so its two clients are listed. Only the first client
    // has a signal reading.
    clients = network::list_hotspot_clients();
    ASSERT_TRUE(clients);
    ASSERT_EQ(clients->size(), 2U);
    EXPECT_EQ((*clients)[0].signal_dbm, -48);
    EXPECT_EQ((*clients)[1].signal_dbm, std::nullopt);
    EXPECT_EQ(network::get_radio_state()->hotspot_active, 1);

    auto networks = network::list_wifi_networks();
    ASSERT_TRUE(networks);
    // The hotspot holds the Wi-Fi radio, so no network is shown as connected.
    for (const auto& n : *networks) EXPECT_FALSE(n.connected) << n.ssid;

    ASSERT_TRUE(network::set_hotspot(false));
    // Switching the hotspot off empties the client list again.
    EXPECT_TRUE(network::list_hotspot_clients()->empty());
}

TEST_F(LinksTest, MobileBroadbandNeedsAnUnlockedSim) {
    // The document's SIM starts locked, so broadband is refused until it is unlocked.
    EXPECT_EQ(network::set_mobile_broadband(true).error().text(),
              "the SIM is locked; unlock it with its PIN first");
    edit([](Json& doc) { doc.at("modem").at("modems")[0].at("sims")[0]["locked"] = false; });
    ASSERT_TRUE(network::set_mobile_broadband(true));
    EXPECT_EQ(network::get_radio_state()->mobile_broadband_enabled, 1);

    // With the modem list emptied, both the broadband switch and profile creation report that no
    // modem is available.
    edit([](Json& doc) { doc.at("modem")["modems"] = Json::array(); });
    EXPECT_EQ(network::set_mobile_broadband(true).error().text(),
              "no mobile broadband modem is available");
    EXPECT_EQ(network::create_mobile_profile("Carrier", "internet").error().text(),
              "no mobile broadband modem is available");
}

TEST_F(LinksTest, DiagnosticsDescribeThePrimaryConnection) {
    auto report = network::connection_diagnostics();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->networkmanager_state, "connected (global)");
    EXPECT_EQ(report->device, "enp0s31f6");
    EXPECT_EQ(report->gateway, "192.168.1.1");
    EXPECT_EQ(report->dns_servers, (std::vector<std::string>{"192.168.1.1", "2001:db8::53"}));

    // Moving to Wi-Fi switches the diagnostics to the wireless interface. That network's custom
    // DNS server and its metered flag then show up as notes.
    ASSERT_TRUE(network::set_wired(false));
    ASSERT_TRUE(network::connect_wifi("Flat 4B", SecretString("flat-4b-shared")));
    report = network::connection_diagnostics();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->device, "wlp0s20f3");
    EXPECT_EQ(report->dns_servers, std::vector<std::string>{"9.9.9.9"});
    EXPECT_EQ(report->notes,
              (std::vector<std::string>{
                  "Custom DNS servers replace the ones from DHCP on this connection.",
                  "This connection is marked as metered."}));

    // In airplane mode the report still succeeds, with no device and a single note.
    ASSERT_TRUE(network::set_airplane_mode(true));
    report = network::connection_diagnostics();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->networkmanager_state, "asleep");
    EXPECT_EQ(report->device, std::nullopt);
    EXPECT_EQ(report->notes, std::vector<std::string>{"No network connection is active."});
}

}  // namespace
