/*
 * Reads the Network pane's form entries from the control document and turns them into the records
 * the OS layer takes: the enterprise Wi-Fi request, a profile's policy patch and its IPv4
 * settings. Optional text fields pass through unless_blank, so white space alone counts as not
 * given. Drop-down texts are matched exactly against the labels that network_keys.cpp shows, so a
 * value shown unchanged reads back as the same value. policy_patch compares each field with the
 * profile's current reading and fills in only what differs.
 */
#include "panes/network/network_forms.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include "panes/network/network_doc.hpp"
#include "panes/network/network_keys.hpp"
#include "preferences/overloaded.hpp"

namespace settings::panes::network {
namespace {

// Empty text counts as blank, since all_of holds over no characters. The set is space plus tab
// through carriage return, so "\t \n" is blank, but the UTF-8 bytes of a no-break space are not.
bool blank(std::string_view text) {
    return std::ranges::all_of(
        text, [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Absent and blank both come back as none, so an optional field left empty or holding only spaces
// is not sent.
std::optional<std::string> unless_blank(std::optional<std::string> text) {
    if (!text || blank(*text)) return std::nullopt;
    return text;
}

// Only the ASCII letters A to Z change, and every other byte, UTF-8 ones included, passes as it
// is: "MSCHAPV2" becomes "mschapv2".
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Takes only exact, case-sensitive matches of the texts that metered_text shows. Anything else,
// including the empty text of an absent entry, is none and so patches nothing.
std::optional<std::uint8_t> metered_choice(std::string_view text) {
    if (text == "Automatic") return os_net::metered_automatic;
    if (text == "Metered") return os_net::metered_yes;
    if (text == "Unmetered") return os_net::metered_no;
    return std::nullopt;
}

// Matches the texts that mac_policy_text shows, in the same exact way.
std::optional<std::uint8_t> mac_choice(std::string_view text) {
    if (text == "Permanent hardware address") return os_net::mac_permanent;
    if (text == "Random each connection") return os_net::mac_random;
    if (text == "Stable per network") return os_net::mac_stable;
    return std::nullopt;
}

// The new value when it changes a known current one.
std::optional<std::uint8_t> changed(std::uint8_t current, std::optional<std::uint8_t> wanted) {
    // A current value above 2 reads as not known, so nothing is patched. With current 1, a wanted
    // 1 gives none and a wanted 2 gives 2.
    if (current > 2 || !wanted || *wanted == current) return std::nullopt;
    return wanted;
}

}  // namespace

os_net::EnterpriseWifiConfiguration enterprise_request(const mirn::collab::Document& d) {
    os_net::EnterpriseWifiConfiguration request;
    request.profile_name = doc::text(d, keys::kEnterpriseProfile).value_or("");
    request.ssid = doc::text(d, keys::kEnterpriseSsid).value_or("");
    request.identity = doc::text(d, keys::kEnterpriseIdentity).value_or("");
    request.anonymous_identity = unless_blank(doc::text(d, keys::kEnterpriseAnonymous));
    request.ca_certificate = doc::text(d, keys::kEnterpriseCa).value_or("");
    const std::string method = doc::text(d, keys::kEnterpriseMethod).value_or("");
    // Only the exact texts "TTLS" and "TLS" choose those methods; an empty, absent or any other
    // text falls to PEAP.
    request.method = method == "TTLS"  ? os_net::EapMethod::Ttls
                     : method == "TLS" ? os_net::EapMethod::Tls
                                       : os_net::EapMethod::Peap;
    // phase2 is set only when the entry exists, so an absent entry leaves the record's own
    // default.
    if (auto phase2 = doc::text(d, keys::kEnterprisePhase2)) {
        request.phase2 = lower_ascii(std::move(*phase2));
    }
    request.client_certificate = unless_blank(doc::text(d, keys::kEnterpriseClientCert));
    request.private_key = unless_blank(doc::text(d, keys::kEnterprisePrivateKey));
    return request;
}

os_net::ConnectionPolicyPatch policy_patch(const mirn::collab::Document& d, std::string_view uuid,
                                           const os_net::ProfileSettings& current) {
    os_net::ConnectionPolicyPatch patch;
    patch.metered = changed(current.metered,
                            metered_choice(doc::text(d, keys::metered(uuid)).value_or("")));
    patch.mac_policy =
        changed(current.mac_policy, mac_choice(doc::text(d, keys::mac(uuid)).value_or("")));
    // Blank counts as no proxy, so a field that was cleared compares as none below.
    const std::optional<std::string> proxy = unless_blank(doc::text(d, keys::proxy(uuid)));
    // An unreadable current proxy leaves the patch's proxy untouched. With no proxy set, only a
    // typed proxy is assigned. With a URL set, any different typed value is assigned, and a blank
    // field differs from every URL.
    std::visit(Overloaded{
                   [](const os_net::ProxyUnreadable&) {},
                   [&](const os_net::NoProxy&) {
                       if (proxy) patch.proxy = proxy;
                   },
                   [&](const os_net::ProxyUrl& now) {
                       if (proxy != now.url) patch.proxy = proxy;
                   },
               },
               current.proxy);
    return patch;
}

os_net::Ipv4Settings ipv4_settings(const mirn::collab::Document& d, std::string_view uuid) {
    os_net::Ipv4Settings settings;
    settings.automatic = doc::flag(d, keys::ipv4("automatic", uuid)).value_or(false);
    settings.addresses = split_list_field(doc::text(d, keys::ipv4("address", uuid)));
    settings.gateway = unless_blank(doc::text(d, keys::ipv4("gateway", uuid)));
    settings.dns_servers = split_list_field(doc::text(d, keys::ipv4("dns", uuid)));
    return settings;
}

}  // namespace settings::panes::network
