// The pane's list functions, the forms it turns into records, its catalogue and its glyphs.
#include <gtest/gtest.h>

#include "collab/document.hpp"
#include "panes/network/network_catalogue.hpp"
#include "panes/network/network_doc.hpp"
#include "panes/network/network_forms.hpp"
#include "panes/network/network_hotspot.hpp"
#include "panes/network/network_keys.hpp"
#include "panes/network/network_view.hpp"
#include "ui/icons/icon.hpp"

namespace settings::panes::network {
namespace {

using Texts = std::vector<std::string>;

// Twenty numbers are joined by commas but only the first seventeen are expected back, so the split
// stops keeping pieces after the seventeenth.
TEST(NetworkLists, SplitListFieldTrimsDropsEmptiesAndKeepsSeventeen) {
    struct Case {
        std::optional<std::string> text;
        Texts pieces;
    };
    Texts twenty;
    std::string joined;
    // Builds "0,1,...,19" alongside the seventeen pieces "0" to "16".
    for (int i = 0; i < 20; ++i) {
        joined += (i ? "," : "") + std::to_string(i);
        if (i < 17) twenty.push_back(std::to_string(i));
    }
    // No text and empty text both give no pieces; tabs and spaces around a piece are trimmed, and
    // blank pieces, including the one after a trailing comma, are dropped.
    const std::vector<Case> cases = {
        {std::nullopt, {}},
        {"", {}},
        {" 192.0.2.10/24 ,\t198.51.100.2/24 ,   ,", {"192.0.2.10/24", "198.51.100.2/24"}},
        {joined, twenty},
        // White space beyond ASCII: no-break, ideographic and line separator.
        {"\u00A0192.0.2.1\u3000,\u2028 9.9.9.9\u202F", {"192.0.2.1", "9.9.9.9"}},
        // A separator control is a piece of its own, not white space to drop.
        {"\x1c", {"\x1c"}},
        {"a, \x1f ,b", {"a", "\x1f", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_list_field(c.text), c.pieces);
}

// Each label is the name, a middle dot, and the id's first eight characters; "ab12" is shorter, so
// it is kept whole.
TEST(NetworkLists, ProfilesWithEqualNamesGetDifferentLabels) {
    const os_net::SavedProfile a{"Home", "6d1c8f0e-2b7a", "802-11-wireless", true};
    const os_net::SavedProfile b{"Home", "c0a5e2d4-7f61", "802-11-wireless", true};
    const os_net::SavedProfile short_id{"Lab", "ab12", "802-3-ethernet", false};
    // "Lab" is unique, yet it still gets its id suffix, so every label has the same shape whether
    // or not its name repeats.
    EXPECT_EQ(profile_labels({a, b, short_id}),
              (Texts{"Home \u00b7 6d1c8f0e", "Home \u00b7 c0a5e2d4", "Lab \u00b7 ab12"}));
}

// Only "A" holds the boolean true: the text "true", a false value and a missing key all fail to
// count.
TEST(NetworkLists, OnlyACompanionKeyHoldingTrueCounts) {
    mirn::collab::Document d;
    doc::put(d, keys::corvane("A"), true);
    doc::put_text(d, keys::corvane("B"), "true");
    doc::put(d, keys::corvane("C"), false);
    EXPECT_EQ(companion_requests({{"A"}, {"B"}, {"C"}, {"D"}}, d), (Texts{"A"}));
}

// The method text must match exactly: "tls" in lowercase falls back to PEAP, as a missing method
// does. Phase 2 comes out lowercased and stays absent when unset.
TEST(NetworkForms, TheEnterpriseFormBecomesTheRequest) {
    struct Case {
        std::optional<std::string> method;
        std::optional<std::string> phase2;
        os_net::EapMethod want_method;
        std::optional<std::string> want_phase2;
    };
    const std::vector<Case> cases = {
        {"TTLS", "MSCHAPv2", os_net::EapMethod::Ttls, "mschapv2"},
        {"TLS", std::nullopt, os_net::EapMethod::Tls, std::nullopt},
        {"tls", "PAP", os_net::EapMethod::Peap, "pap"},
        {std::nullopt, "CHAP", os_net::EapMethod::Peap, "chap"},
    };
    for (const Case& c : cases) {
        mirn::collab::Document d;
        if (c.method) doc::put_text(d, keys::kEnterpriseMethod, *c.method);
        if (c.phase2) doc::put_text(d, keys::kEnterprisePhase2, *c.phase2);
        doc::put_text(d, keys::kEnterpriseSsid, "Campus");
        // A blank anonymous identity becomes absent, while the certificate path is passed through
        // as typed, leading space included; the profile name, never set, comes back empty.
        doc::put_text(d, keys::kEnterpriseAnonymous, "   ");
        doc::put_text(d, keys::kEnterpriseClientCert, " /etc/ssl/me.pem");
        const os_net::EnterpriseWifiConfiguration r = enterprise_request(d);
        EXPECT_EQ(r.method, c.want_method);
        EXPECT_EQ(r.phase2, c.want_phase2);
        EXPECT_EQ(r.ssid, "Campus");
        EXPECT_EQ(r.profile_name, "");
        EXPECT_EQ(r.anonymous_identity, std::nullopt);
        EXPECT_EQ(r.client_certificate, " /etc/ssl/me.pem");
        EXPECT_EQ(r.private_key, std::nullopt);
    }
}

// A patch field stays unset unless its form text maps to a known value that differs from the
// current one, and the current value is itself readable.
TEST(NetworkForms, APolicyPatchCarriesOnlyWhatChangesAKnownValue) {
    struct Case {
        std::string name;
        os_net::ProfileSettings current;
        std::string metered, mac, proxy;
        os_net::ConnectionPolicyPatch want;
    };
    auto settings = [](std::uint8_t metered, std::uint8_t mac, os_net::ProxySetting proxy) {
        os_net::ProfileSettings s;
        s.metered = metered;
        s.mac_policy = mac;
        s.proxy = std::move(proxy);
        return s;
    };
    // "Automatic" and "Stable per network" match current values 0 and 2, so nothing changes.
    // "Metered" and "Random each connection" give 1 and 1. Current values 9, 7 or an unreadable
    // proxy block every change, and unrecognised texts change nothing.
    const std::vector<Case> cases = {
        {"nothing changed", settings(0, 2, os_net::NoProxy{}), "Automatic", "Stable per network", "",
         {}},
        {"metered and random", settings(0, 2, os_net::NoProxy{}), "Metered",
         "Random each connection", " ", {1, 1, std::nullopt}},
        {"unknown current values stay", settings(9, 7, os_net::ProxyUnreadable{}), "Unmetered",
         "Permanent hardware address", "http://p/proxy.pac", {}},
        {"unknown text keeps the value", settings(1, 0, os_net::NoProxy{}), "Sometimes", "Other",
         "", {}},
        {"proxy removed", settings(0, 2, os_net::ProxyUrl{"http://a/proxy.pac"}), "Automatic",
         "Stable per network", "  ", {std::nullopt, std::nullopt, std::optional<std::string>()}},
        {"proxy set", settings(0, 2, os_net::NoProxy{}), "Automatic", "Stable per network",
         "http://b/proxy.pac", {std::nullopt, std::nullopt, std::optional<std::string>("http://b/proxy.pac")}},
    };
    // All three fields are written for the same uuid "u", because `policy_patch` reads them by
    // that uuid.
    for (const Case& c : cases) {
        mirn::collab::Document d;
        doc::put_text(d, keys::metered("u"), c.metered);
        doc::put_text(d, keys::mac("u"), c.mac);
        doc::put_text(d, keys::proxy("u"), c.proxy);
        const os_net::ConnectionPolicyPatch patch = policy_patch(d, "u", c.current);
        EXPECT_EQ(patch.metered, c.want.metered) << c.name;
        EXPECT_EQ(patch.mac_policy, c.want.mac_policy) << c.name;
        EXPECT_EQ(patch.proxy, c.want.proxy) << c.name;
    }
}

TEST(NetworkForms, TheIpv4EditorBecomesSettings) {
    mirn::collab::Document d;
    // The address list splits like `split_list_field`: the blank middle piece is dropped, leaving
    // two addresses.
    doc::put_text(d, keys::ipv4("address", "u"), "192.0.2.10/24, ,198.51.100.7/24");
    doc::put_text(d, keys::ipv4("gateway", "u"), "  ");
    doc::put_text(d, keys::ipv4("dns", "u"), "192.0.2.53");
    const os_net::Ipv4Settings s = ipv4_settings(d, "u");
    // With addresses given, the settings are expected to be manual; a blank gateway becomes
    // absent.
    EXPECT_FALSE(s.automatic);
    EXPECT_EQ(s.addresses, (Texts{"192.0.2.10/24", "198.51.100.7/24"}));
    EXPECT_EQ(s.gateway, std::nullopt);
    EXPECT_EQ(s.dns_servers, (Texts{"192.0.2.53"}));
}

TEST(NetworkHotspot, OnlyTheExactBandTextsChooseABand) {
    // Only "2.4 GHz" (1) and "5 GHz" (2) choose a band. "5 ghz", "2.4GHz", "Automatic" and empty
    // text all give 0.
    for (auto [text, band] : std::vector<std::pair<std::string, int>>{
             {"2.4 GHz", 1}, {"5 GHz", 2}, {"Automatic", 0}, {"5 ghz", 0}, {"2.4GHz", 0}, {"", 0}}) {
        EXPECT_EQ(hotspot_band(text), band) << text;
    }
    mirn::secret::SecretBuffer password;
    password.set(std::string_view("short"));
    // "short" is refused and "long enough" is accepted, so a password's length decides whether a
    // configuration is made.
    EXPECT_FALSE(hotspot_configuration("Mirn Hotspot", "Automatic", password).has_value());
    password.set(std::string_view("long enough"));
    auto made = hotspot_configuration("Mirn Hotspot", "5 GHz", password);
    // `made.error()` is streamed only if the assertion fails, showing why the configuration was
    // refused.
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_EQ(made->band, 2);
    EXPECT_EQ(made->password.view(), "long enough");
}

TEST(NetworkCatalogue, TheWifiSwitchThenTheTenFixedActionsAndABinding) {
    const mirn::actions::Resource resource = network_resource();
    Texts ids;
    for (const auto& action : resource.actions()) ids.push_back(action.id());
    // Twelve ids in fixed order: open, the Wi-Fi switch, refresh, diagnostics, then enable/disable
    // pairs for wired, airplane mode, hotspot and mobile broadband.
    EXPECT_EQ(ids, (Texts{"open", "wifi", "refresh", "run-diagnostics", "enable-wired",
                          "disable-wired", "enable-airplane-mode", "disable-airplane-mode",
                          "enable-hotspot", "disable-hotspot", "enable-mobile-broadband",
                          "disable-mobile-broadband"}));
    EXPECT_TRUE(resource.children().empty());
    // Only "wifi" has a switch binding; "bluetooth" gets none.
    EXPECT_TRUE(network_switch_binding("wifi").has_value());
    EXPECT_FALSE(network_switch_binding("bluetooth").has_value());
}

TEST(NetworkGlyphs, EverySignalLevelAndLockHasAGlyphOfItsOwn) {
    std::set<std::uint8_t> codes;
    for (std::uint8_t level : {0, 1, 2, 3, 7}) codes.insert(signal_glyph(level));
    codes.insert(lock_glyph(true));
    codes.insert(lock_glyph(false));
    // Five signal levels plus two lock states give seven glyphs, and a set of size 7 proves that
    // none repeats.
    EXPECT_EQ(codes.size(), 7u);
    for (std::uint8_t code : codes) EXPECT_TRUE(mirn::ui::icons::Icon::known(code)) << int(code);
    // Levels 4 and 255 map to the same glyph.
    EXPECT_EQ(signal_glyph(4), signal_glyph(255));
}

}  // namespace
}  // namespace settings::panes::network
