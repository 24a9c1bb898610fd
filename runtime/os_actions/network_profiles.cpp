/*
 * Validates and applies edits to saved connection profiles: listing them, reading their settings,
 * IPv4, metered, MAC and proxy policy, autoconnect, forgetting and creating mobile profiles. These
 * calls work on the typed NetworkState through read_network_state and change_network rather than
 * on raw JSON. Input that can be checked without the device is checked first. Steps that need the
 * state, such as finding a profile by uuid, run inside the change, and each lambda returns its
 * error before modifying anything.
 */
#include <algorithm>

#include "os_actions/network.hpp"
#include "os_actions/network_state.hpp"
#include "uuid/uuid.hpp"

namespace os_actions::network {
namespace {

using detail::change_network;
using detail::NetworkState;
using detail::read_network_state;
using os_actions::detail::fail;

std::expected<void, Error> check_ipv4(const Ipv4Settings& s) {
    if (!s.automatic && s.addresses.empty()) {
        return fail(ErrorKind::Invalid, "a manual IPv4 profile needs at least one address");
    }
    for (const std::string& address : s.addresses) {
        if (!detail::valid_ipv4_with_prefix(address)) {
            return fail(ErrorKind::Invalid,
                        "\"" + address + "\" is not an IPv4 address with a prefix length");
        }
    }
    if (s.gateway && !detail::valid_ipv4(*s.gateway)) {
        return fail(ErrorKind::Invalid, "\"" + *s.gateway + "\" is not an IPv4 gateway address");
    }
    for (const std::string& server : s.dns_servers) {
        if (!detail::valid_ip(server)) {
            return fail(ErrorKind::Invalid, "\"" + server + "\" is not a DNS server address");
        }
    }
    return {};
}

bool valid_proxy_url(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0 &&
            url.find_first_of(" \t\r\n") == std::string::npos) {
            return true;
        }
    }
    return false;
}

bool valid_apn(const std::string& apn) {
    // Example: "internet.example" passes; an empty name, "my apn" or 63 characters fail.
    return !apn.empty() && apn.size() <= 62 && std::all_of(apn.begin(), apn.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    });
}

}  // namespace

std::expected<std::vector<SavedProfile>, Error> list_saved_network_profiles() {
    return read_network_state(
        [](const NetworkState& state) -> std::expected<std::vector<SavedProfile>, Error> {
            std::vector<SavedProfile> profiles;
            // Copies the name, uuid, type and autoconnect flag of each profile, in stored order.
            for (const stored::Profile& p : state.net.profiles) {
                profiles.push_back(SavedProfile{p.name, p.uuid, p.type, p.autoconnect});
            }
            return profiles;
        });
}

std::expected<ProfileSettings, Error> connection_profile_settings(const std::string& uuid) {
    return read_network_state(
        [&](const NetworkState& state) -> std::expected<ProfileSettings, Error> {
            const stored::Profile* p = detail::find_profile(state.net, uuid);
            if (p == nullptr) return detail::unknown_profile(uuid);
            ProfileSettings settings;
            // A missing IPv4 block or any method other than auto and manual leaves settings.ipv4
            // at its default.
            if (p->ipv4 && (p->ipv4->method == "auto" || p->ipv4->method == "manual")) {
                settings.ipv4 = Ipv4Settings{p->ipv4->method == "auto", p->ipv4->addresses,
                                             p->ipv4->gateway, p->ipv4->dns};
            }
            // Null means no proxy and a string means a URL; any other JSON shape is reported as
            // unreadable instead of failing the call.
            if (p->proxy.is_null()) {
                settings.proxy = NoProxy{};
            } else if (const std::string* url = p->proxy.as_string()) {
                settings.proxy = ProxyUrl{*url};
            } else {
                settings.proxy = ProxyUnreadable{};
            }
            // Unset metered and MAC policies come out as 255.
            settings.metered = p->metered.value_or(255);
            settings.mac_policy = p->mac_policy.value_or(255);
            return settings;
        });
}

std::expected<void, Error> configure_ipv4(const std::string& uuid, const Ipv4Settings& settings) {
    if (auto checked = check_ipv4(settings); !checked) return checked;
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Profile* p = detail::find_profile(state.net, uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        // Only Wi-Fi and ethernet profiles take IPv4 edits, so a gsm profile is rejected.
        if (p->type != "802-11-wireless" && p->type != "802-3-ethernet") {
            return fail(ErrorKind::Invalid,
                        "IPv4 settings cannot be edited on a " + p->type + " profile");
        }
        // The whole IPv4 block is replaced, so anything left out of settings is cleared rather
        // than kept.
        p->ipv4 = stored::Ipv4{settings.automatic ? "auto" : "manual", settings.addresses,
                               settings.gateway, settings.dns_servers};
        return {};
    });
}

std::expected<void, Error> configure_connection_policy_patch(const std::string& uuid,
                                                             const ConnectionPolicyPatch& patch) {
    // Every field is checked before the change, so one bad field rejects the whole patch; accepted
    // values run up to metered_no and mac_stable.
    if (patch.metered && *patch.metered > metered_no) {
        return fail(ErrorKind::Invalid, "metered policy must be automatic, metered or unmetered");
    }
    if (patch.mac_policy && *patch.mac_policy > mac_stable) {
        return fail(ErrorKind::Invalid,
                    "Wi-Fi address policy must be permanent, random or stable per network");
    }
    // proxy is doubly optional: when absent the proxy is untouched, when present but empty it is
    // cleared to JSON null, and a URL must pass valid_proxy_url.
    if (patch.proxy && *patch.proxy && !valid_proxy_url(**patch.proxy)) {
        return fail(ErrorKind::Invalid,
                    "proxy \"" + **patch.proxy + "\" is not an http:// or https:// URL");
    }
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Profile* p = detail::find_profile(state.net, uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        if (patch.metered) p->metered = *patch.metered;
        if (patch.mac_policy) p->mac_policy = *patch.mac_policy;
        if (patch.proxy) {
            p->proxy = *patch.proxy ? mirn::json::Value(**patch.proxy) : mirn::json::Value();
        }
        return {};
    });
}

std::expected<void, Error> set_network_autoconnect(const std::string& uuid, bool enabled) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Profile* p = detail::find_profile(state.net, uuid);
        if (p == nullptr) return detail::unknown_profile(uuid);
        p->autoconnect = enabled;
        return {};
    });
}

std::expected<void, Error> forget_network_profile(const std::string& uuid) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        // Only the first profile with this uuid is erased.
        const auto it = std::ranges::find(net.profiles, uuid, &stored::Profile::uuid);
        if (it == net.profiles.end()) return detail::unknown_profile(uuid);
        net.profiles.erase(it);
        // Forgetting the profile in use drops its connection.
        if (net.active_wifi == uuid) net.active_wifi.reset();
        if (net.wired.active_profile == uuid) net.wired.active_profile.reset();
        return {};
    });
}

std::expected<void, Error> create_mobile_profile(const std::string& name, const std::string& apn) {
    if (name.empty()) return fail(ErrorKind::Invalid, "the mobile profile needs a name");
    if (!valid_apn(apn)) {
        return fail(ErrorKind::Invalid, "access point name \"" + apn +
                                            "\" must be 1 to 62 letters, digits, dots or hyphens");
    }
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        // The modem check needs the state, so it runs inside the change, after the name and APN
        // checks.
        if (state.modems.modems.empty()) {
            return fail(ErrorKind::Unavailable, "no mobile broadband modem is available");
        }
        stored::Profile profile;
        // Each profile gets a fresh v4 uuid; names are not checked for duplicates, so two profiles
        // may share one.
        profile.uuid = mirn::uuid::new_v4();
        profile.name = name;
        profile.type = "gsm";
        profile.apn = apn;
        profile.autoconnect = true;
        // A new mobile profile starts with autoconnect on, marked as metered, and with the
        // permanent MAC policy.
        profile.metered = metered_yes;
        profile.mac_policy = mac_permanent;
        state.net.profiles.push_back(std::move(profile));
        return {};
    });
}

}  // namespace os_actions::network
