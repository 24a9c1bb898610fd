/*
 * Tests the Wi-Fi actions against the simulated device document: scanning, joining personal and
 * enterprise networks, saving a profile on first join, and how the Wi-Fi and airplane radios gate
 * these. connected_ssid reads the scan list, so the join tests observe their effect through the
 * same listing action. Passwords are checked against psk_digest values made with secret_digest.
 * One test overwrites a digest so that a long passphrase becomes the accepted one.
 */
#include <fstream>
#include <functional>

#include "../device_fixture.hpp"
#include "os_actions/network/network.hpp"
#include "sim_device/secret_digest.hpp"

namespace {

using mirn::os_actions::ErrorKind;
using mirn::secret::SecretString;
using os_actions_test::Json;
namespace network = mirn::os_actions::network;

using WifiTest = os_actions_test::DeviceTest;

// This is longer than 63 characters. Its digest is written into wifi_networks[2], making it the
// passphrase "Flat 4B" accepts.
constexpr const char* kLongSae =
    "a WPA3 passphrase may run well past sixty-three characters, as this one does";

// Returns nullopt both when scanning fails (Wi-Fi off, airplane mode) and when no network is
// connected, so callers cannot tell these apart.
std::optional<std::string> connected_ssid() {
    auto networks = network::list_wifi_networks();
    if (!networks) return std::nullopt;
    for (const auto& n : *networks) {
        if (n.connected) return n.ssid;
    }
    return std::nullopt;
}

// The fixture holds five networks sorted by signal, from 3 down to 0. The connected "Harbour Lab"
// comes first.
TEST_F(WifiTest, ScanListsNetworksStrongestFirstWithTheConnectedOne) {
    auto networks = network::list_wifi_networks();
    ASSERT_TRUE(networks);
    ASSERT_EQ(networks->size(), 5U);
    EXPECT_EQ((*networks)[0].ssid, "Harbour Lab");
    EXPECT_TRUE((*networks)[0].connected);
    EXPECT_EQ((*networks)[0].signal, 3);
    EXPECT_EQ((*networks)[0].security, network::security_wpa_psk);
    EXPECT_FALSE((*networks)[1].secured);  // Harbour Guest is open
    EXPECT_EQ(networks->back().signal, 0);
}

TEST_F(WifiTest, JoiningChecksRangeSecurityAndPassword) {
    edit([](Json& doc) {
        doc.at("network").at("wifi_networks")[2]["psk_digest"] =
            mirn::sim_device::secret_digest(SecretString(kLongSae));
    });
    // 64 hexadecimal digits are taken as a raw WPA key, while 64 'z' characters fail because they
    // are not hexadecimal.
    const std::string raw_key(64, 'c');
    struct Case {
        const char* name;
        std::string ssid;
        std::optional<SecretString> passphrase;
        std::string error;  // empty: joins
    };
    // Cases run in order against one device, and each successful join changes the connected
    // network, which is checked right after. "saved secret" relies on Harbour Lab's stored profile
    // to join without a passphrase.
    const Case cases[] = {
        {"not in range", "Airport Free WiFi", std::nullopt,
         "Wi-Fi network \"Airport Free WiFi\" is not in range"},
        {"enterprise", "eduroam", SecretString("whatever1"),
         "\"eduroam\" uses enterprise sign-in; set it up as an enterprise network"},
        {"secured without a password", "DIRECT-7F-Office LaserJet", std::nullopt,
         "a password is required to join \"DIRECT-7F-Office LaserJet\""},
        {"too short", "DIRECT-7F-Office LaserJet", SecretString("short"),
         "the password for \"DIRECT-7F-Office LaserJet\" must be 8 to 63 characters, or 64 "
         "hexadecimal digits"},
        {"64 characters, not hexadecimal", "DIRECT-7F-Office LaserJet",
         SecretString(std::string(64, 'z')),
         "the password for \"DIRECT-7F-Office LaserJet\" must be 8 to 63 characters, or 64 "
         "hexadecimal digits"},
        {"a raw WPA key", "DIRECT-7F-Office LaserJet", SecretString(raw_key), ""},
        {"wrong password", "Flat 4B", SecretString("flat-4b-guess"),
         "the password for \"Flat 4B\" was not accepted"},
        // WPA3 has no upper limit.
        {"right password", "Flat 4B", SecretString(kLongSae), ""},
        {"open network", "Harbour Guest", std::nullopt, ""},
        {"saved secret", "Harbour Lab", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        auto joined = network::connect_wifi(c.ssid, c.passphrase);
        if (c.error.empty()) {
            ASSERT_TRUE(joined) << c.name << ": " << joined.error().text();
            EXPECT_EQ(connected_ssid(), c.ssid) << c.name;
        } else {
            ASSERT_FALSE(joined) << c.name;
            EXPECT_EQ(joined.error().text(), c.error) << c.name;
        }
    }
}

// A first join appends a profile with has_secret true and makes it active_wifi. The plaintext
// password must appear nowhere in the serialized document.
TEST_F(WifiTest, AFirstJoinSavesAProfileWithoutThePassword) {
    ASSERT_TRUE(
        network::connect_wifi("DIRECT-7F-Office LaserJet", SecretString("printer-direct-7f")));

    const Json doc = document();
    const Json& profile = doc.at("network").at("profiles").back();
    EXPECT_EQ(profile.at("ssid"), "DIRECT-7F-Office LaserJet");
    EXPECT_EQ(profile.at("has_secret"), true);
    EXPECT_EQ(doc.at("network").at("active_wifi"), profile.at("uuid"));
    EXPECT_EQ(doc.dump().find("printer-direct-7f"), std::string::npos);

    auto profiles = network::list_saved_network_profiles();
    ASSERT_TRUE(profiles);
    EXPECT_EQ(profiles->back().connection_type, "802-11-wireless");
}

// Turning Wi-Fi back on reconnects the saved network. Airplane mode blocks scanning and joining
// with its own message and refuses to enable Wi-Fi (Unavailable). The radio state then reports
// Wi-Fi as off.
TEST_F(WifiTest, RadiosGateScanningAndJoining) {
    ASSERT_TRUE(network::set_wifi(false));
    EXPECT_EQ(network::list_wifi_networks().error().text(), "Wi-Fi is turned off");
    EXPECT_EQ(network::get_wifi(), false);
    ASSERT_TRUE(network::set_wifi(true));
    EXPECT_EQ(connected_ssid(), "Harbour Lab");  // the saved network comes back

    ASSERT_TRUE(network::set_airplane_mode(true));
    EXPECT_EQ(network::list_wifi_networks().error().text(), "airplane mode is on");
    EXPECT_EQ(network::connect_wifi("Harbour Lab", std::nullopt).error().text(),
              "airplane mode is on");
    EXPECT_EQ(network::set_wifi(true).error().kind, ErrorKind::Unavailable);
    auto radio = network::get_radio_state();
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->airplane_mode, 1);
    EXPECT_EQ(radio->wifi_enabled, 0);
}

// The CA file holds only a PEM header line; the "could not be read" case shows the file must exist
// and be readable.
TEST_F(WifiTest, EnterpriseJoinNeedsItsCertificateAndCredentials) {
    const auto ca = device_.folder() / "ca.pem";
    std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
    network::EnterpriseWifiConfiguration base;
    base.profile_name = "University";
    base.ssid = "eduroam";
    base.identity = "dana@example.edu";
    base.ca_certificate = ca.string();
    base.phase2 = "mschapv2";

    struct Case {
        const char* name;
        std::function<void(network::EnterpriseWifiConfiguration&)> change;
        SecretString password;
        std::string error;
    };
    // Each case copies base and applies one change. The default method is PEAP, as the
    // inner-method message and the saved "peap" show. An empty password fails for PEAP, and TLS
    // with no client certificate or key fails first for that. Only the last case joins, saving a
    // profile named "University" and connecting to eduroam.
    const Case cases[] = {
        {"no CA", [](auto& c) { c.ca_certificate.clear(); }, SecretString("pw"),
         "a CA certificate is required: server certificate validation is mandatory"},
        {"relative CA", [](auto& c) { c.ca_certificate = "ca.pem"; }, SecretString("pw"),
         "CA certificate must be an absolute path"},
        {"missing CA", [](auto& c) { c.ca_certificate = "/nonexistent/ca.pem"; },
         SecretString("pw"), "CA certificate /nonexistent/ca.pem could not be read"},
        {"no password", [](auto&) {}, SecretString(""),
         "a password is required for PEAP and TTLS sign-in"},
        {"bad inner method", [](auto& c) { c.phase2 = "pap"; }, SecretString("pw"),
         "inner authentication \"pap\" is not supported with PEAP"},
        {"TLS without key", [](auto& c) { c.method = network::EapMethod::Tls; }, SecretString(""),
         "EAP-TLS needs a client certificate and a private key"},
        {"not enterprise", [](auto& c) { c.ssid = "Harbour Lab"; }, SecretString("pw"),
         "\"Harbour Lab\" is not an enterprise network"},
        {"joins", [](auto&) {}, SecretString("pw"), ""},
    };
    for (const Case& c : cases) {
        network::EnterpriseWifiConfiguration config = base;
        c.change(config);
        auto joined = network::connect_enterprise_wifi(config, c.password);
        if (c.error.empty()) {
            ASSERT_TRUE(joined) << c.name << ": " << joined.error().text();
        } else {
            ASSERT_FALSE(joined) << c.name;
            EXPECT_EQ(joined.error().text(), c.error) << c.name;
        }
    }
    const Json profile = document().at("network").at("profiles").back();
    EXPECT_EQ(profile.at("name"), "University");
    EXPECT_EQ(profile.at("eap").at("method"), "peap");
    EXPECT_EQ(connected_ssid(), "eduroam");
}

}  // namespace
