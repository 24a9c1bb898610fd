/*
 * Exercises the network profile actions against the simulated device state that the DeviceTest
 * fixture provides: reading profile settings, checking and saving IPv4 and policy changes,
 * forgetting profiles, creating mobile profiles and building hotspot QR payloads. edit() changes
 * the stored JSON before an action runs, and document() reads back what the action wrote.
 * Assertions therefore check both the returned result and the persisted state. Profiles are
 * addressed by fixed UUID strings, while the JSON checks address them by array position.
 */
#include <variant>

#include "../device_fixture.hpp"
#include "os_actions/network/network.hpp"

namespace {

using mirn::secret::SecretString;
using os_actions_test::Json;
namespace network = mirn::os_actions::network;

using ProfilesTest = os_actions_test::DeviceTest;

// The assertions tie these identifiers to array positions in network.profiles: kHarbour is
// profiles[0], kFlat is profiles[1] and kLab is profiles[3]. The indexed edit() and document()
// checks rely on that order.
constexpr const char* kHarbour = "6d1c8f0e-2b7a-4c39-9f51-0a8e3d27b6c4";
constexpr const char* kFlat = "c0a5e2d4-7f61-4b0e-8d3a-5e92f1b07a18";
constexpr const char* kLab = "9a27d3c1-5e4f-4b8a-a1c6-7d0e2f9b3c45";

// kLab is stored as manual IPv4 with no proxy, and kFlat carries a proxy URL. After the edit, an
// unknown IPv4 method and a proxy of the wrong JSON type degrade single fields (no ipv4,
// ProxyUnreadable) instead of failing the whole read.
TEST_F(ProfilesTest, SettingsReadBackAsStored) {
    auto settings = network::connection_profile_settings(kLab);
    ASSERT_TRUE(settings);
    ASSERT_TRUE(settings->ipv4);
    EXPECT_FALSE(settings->ipv4->automatic);
    EXPECT_EQ(settings->ipv4->addresses, std::vector<std::string>{"192.0.2.10/24"});
    EXPECT_EQ(settings->ipv4->gateway, "192.0.2.1");
    EXPECT_TRUE(std::holds_alternative<network::NoProxy>(settings->proxy));
    EXPECT_EQ(settings->metered, network::metered_no);

    settings = network::connection_profile_settings(kFlat);
    ASSERT_TRUE(settings);
    ASSERT_TRUE(std::holds_alternative<network::ProxyUrl>(settings->proxy));
    EXPECT_EQ(std::get<network::ProxyUrl>(settings->proxy).url,
              "http://wpad.flat4b.example/proxy.pac");

    // profiles[0] is kHarbour, so the following read sees this damage.
    edit([](Json& doc) {
        Json& p = doc.at("network").at("profiles")[0];
        p.at("ipv4")["method"] = "shared";
        p["proxy"] = 17;
    });
    settings = network::connection_profile_settings(kHarbour);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->ipv4, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<network::ProxyUnreadable>(settings->proxy));

    // An unknown id fails with a message that names the id.
    EXPECT_EQ(network::connection_profile_settings("0000").error().text(),
              "connection profile 0000 does not exist");
}

TEST_F(ProfilesTest, Ipv4SettingsAreCheckedBeforeTheyAreSaved) {
    struct Case {
        const char* name;
        network::Ipv4Settings settings;
        std::string error;
    };
    // Every case is applied to kLab, and an empty error string means the call must succeed. The
    // valid case comes last, so the document check after the loop sees exactly what it wrote. The
    // prefix length must be present and no more than 32. DNS servers may be IPv6 while the gateway
    // must be IPv4. With automatic set, no address is required.
    const Case cases[] = {
        {"manual without address",
         {false, {}, std::nullopt, {}},
         "a manual IPv4 profile needs at least one address"},
        {"no prefix",
         {false, {"192.0.2.20"}, std::nullopt, {}},
         "\"192.0.2.20\" is not an IPv4 address with a prefix length"},
        {"prefix too long",
         {false, {"192.0.2.20/33"}, std::nullopt, {}},
         "\"192.0.2.20/33\" is not an IPv4 address with a prefix length"},
        {"bad gateway",
         {false, {"192.0.2.20/24"}, "192.0.2", {}},
         "\"192.0.2\" is not an IPv4 gateway address"},
        {"bad dns",
         {true, {}, std::nullopt, {"dns.example"}},
         "\"dns.example\" is not a DNS server address"},
        {"manual",
         {false, {"192.0.2.20/24", "198.51.100.7/32"}, "192.0.2.1", {"192.0.2.53", "2001:db8::1"}},
         ""},
    };
    for (const Case& c : cases) {
        auto applied = network::configure_ipv4(kLab, c.settings);
        if (c.error.empty()) {
            ASSERT_TRUE(applied) << c.name;
        } else {
            ASSERT_FALSE(applied) << c.name;
            EXPECT_EQ(applied.error().text(), c.error) << c.name;
        }
    }
    const Json ipv4 = document().at("network").at("profiles")[3].at("ipv4");
    EXPECT_EQ(ipv4.at("addresses"), Json::array({"192.0.2.20/24", "198.51.100.7/32"}));
    EXPECT_EQ(ipv4.at("dns")[1], "2001:db8::1");
}

// Only the members set on the patch change: metered is left unset and keeps kFlat's stored
// metered_yes.
TEST_F(ProfilesTest, PolicyPatchChangesOnlyWhatItCarries) {
    network::ConnectionPolicyPatch patch;
    patch.mac_policy = network::mac_random;
    // An engaged value holding an empty optional asks for the proxy to be cleared, which the
    // document then stores as null.
    patch.proxy = std::optional<std::string>{};
    ASSERT_TRUE(network::configure_connection_policy_patch(kFlat, patch));
    const Json profile = document().at("network").at("profiles")[1];
    EXPECT_EQ(profile.at("mac_policy"), network::mac_random);
    EXPECT_EQ(profile.at("metered"), network::metered_yes);
    EXPECT_TRUE(profile.at("proxy").is_null());

    network::ConnectionPolicyPatch bad;
    bad.proxy = std::optional<std::string>{"ftp://proxy.example"};
    EXPECT_EQ(network::configure_connection_policy_patch(kFlat, bad).error().text(),
              "proxy \"ftp://proxy.example\" is not an http:// or https:// URL");
    // Resetting the patch ensures this call carries only the out-of-range metered value.
    bad = {};
    bad.metered = 3;
    EXPECT_EQ(network::configure_connection_policy_patch(kFlat, bad).error().text(),
              "metered policy must be automatic, metered or unmetered");
}

// kHarbour is the active Wi-Fi profile, so forgetting it clears active_wifi and drops the count
// from four to three. A second forget finds nothing and fails.
TEST_F(ProfilesTest, ForgettingTheProfileInUseDisconnects) {
    ASSERT_TRUE(network::set_network_autoconnect(kFlat, true));
    EXPECT_EQ(document().at("network").at("profiles")[1].at("autoconnect"), true);

    ASSERT_TRUE(network::forget_network_profile(kHarbour));
    const Json net = document().at("network");
    EXPECT_TRUE(net.at("active_wifi").is_null());
    EXPECT_EQ(net.at("profiles").size(), 3U);
    EXPECT_EQ(network::forget_network_profile(kHarbour).error().text(),
              std::string("connection profile ") + kHarbour + " does not exist");
    // Without the saved secret, the network asks for its password again.
    EXPECT_EQ(network::connect_wifi("Harbour Lab", std::nullopt).error().text(),
              "a password is required to join \"Harbour Lab\"");
}

// The name is checked before the APN. An empty APN fails the 1-to-62 length rule, and a space
// fails the character rule with ErrorKind::Invalid. A valid profile is appended at the end with
// type "gsm".
TEST_F(ProfilesTest, MobileProfileNeedsANameAndAPlausibleApn) {
    EXPECT_EQ(network::create_mobile_profile("", "internet").error().text(),
              "the mobile profile needs a name");
    EXPECT_EQ(network::create_mobile_profile("Carrier", "").error().text(),
              "access point name \"\" must be 1 to 62 letters, digits, dots or hyphens");
    EXPECT_EQ(network::create_mobile_profile("Carrier", "web apn").error().kind,
              mirn::os_actions::ErrorKind::Invalid);
    ASSERT_TRUE(network::create_mobile_profile("Vodafone", "live.vodafone.com"));
    const Json profile = document().at("network").at("profiles").back();
    EXPECT_EQ(profile.at("type"), "gsm");
    EXPECT_EQ(profile.at("apn"), "live.vodafone.com");
}

TEST(HotspotConfiguration, ValidatesAndEscapesItsQrPayload) {
    struct Case {
        const char* name;
        network::HotspotConfiguration config;
        std::string result;  // the payload, or the error
        bool valid;
    };
    const Case cases[] = {
        {"plain",
         {"Mirn Hotspot", SecretString("tether-me"), 0},
         "WIFI:T:WPA;S:Mirn Hotspot;P:tether-me;;",
         true},
        {"escaped",
         {"a;b,c", SecretString("p:w\"d\\12"), 1},
         R"(WIFI:T:WPA;S:a\;b\,c;P:p\:w\"d\\12;;)",
         true},
        {"empty name",
         {"", SecretString("tether-me"), 0},
         "the hotspot name must be 1 to 32 bytes",
         false},
        {"long name",
         {std::string(33, 'x'), SecretString("tether-me"), 0},
         "the hotspot name must be 1 to 32 bytes",
         false},
        {"short password",
         {"Mirn", SecretString("seven77"), 0},
         "the hotspot password must be 8 to 63 characters",
         false},
        {"non-ASCII password",
         {"Mirn", SecretString("pässwört!"), 0},
         "the hotspot password may only use printable ASCII characters",
         false},
        {"band", {"Mirn", SecretString("tether-me"), 3}, "unknown hotspot band", false},
    };
    for (const Case& c : cases) {
        auto payload = c.config.qr_payload();
        if (c.valid) {
            ASSERT_TRUE(payload) << c.name;
            EXPECT_EQ(payload->view(), c.result) << c.name;
        } else {
            ASSERT_FALSE(payload) << c.name;
            EXPECT_EQ(payload.error().text(), c.result) << c.name;
            // validate() must report the same first error, so qr_payload fails for exactly the
            // validation reasons. The name limit counts bytes (33 x's fail), and the password must
            // be 8 to 63 printable ASCII characters ("seven77" has 7).
            EXPECT_EQ(c.config.validate().error().text(), c.result) << c.name;
        }
    }
}

}  // namespace

namespace {

// autoconnect stored as a string instead of a bool makes any network read fail with one generic
// message. This holds even for a change to a different profile, and the document stays unchanged.
TEST_F(ProfilesTest, AMemberOfTheWrongKindIsNamedAndNothingIsSaved) {
    edit([](Json& doc) { doc.at("network").at("profiles")[1]["autoconnect"] = "yes"; });
    const Json before = document();
    const std::string text = "the network settings in the device state are damaged";
    EXPECT_EQ(network::list_saved_network_profiles().error().text(), text);
    EXPECT_EQ(network::set_network_autoconnect(kHarbour, false).error().text(), text);
    EXPECT_EQ(document(), before);
}

// The unknown "zone" member must survive two unrelated writes. Comparing dump(2) text checks the
// serialized form as well as value equality.
TEST_F(ProfilesTest, AChangeKeepsTheDocumentsFormAndMembersItDoesNotKnow) {
    edit([](Json& doc) { doc.at("network").at("profiles")[2]["zone"] = "trusted"; });
    Json expected = document();
    ASSERT_TRUE(network::set_network_autoconnect(kLab, true));
    ASSERT_TRUE(network::configure_connection_policy_patch(
        kFlat, network::ConnectionPolicyPatch{.metered = network::metered_no}));
    Json& profiles = expected.at("network").at("profiles");
    profiles[3]["autoconnect"] = true;
    profiles[1]["metered"] = network::metered_no;
    EXPECT_EQ(document().dump(2), expected.dump(2));
}

}  // namespace
