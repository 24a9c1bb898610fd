/*
 * Derives network facts from the device JSON for the network calls: radio and link state, the
 * active Wi-Fi profile, connectivity, the IPv4 lease, signal bars and address checks.
 * connectivity() builds on wired_up, active_wifi_profile, visible_network and modem_ready.
 * lease_of combines a profile's IPv4 block with the per-interface DHCP table. Each function here
 * only reads the document.
 */
#include "os_actions/network_state.hpp"

#include <arpa/inet.h>

#include <charconv>

namespace os_actions::network::detail {

using os_actions::detail::find_by;
using os_actions::detail::optional_text;

bool wifi_radio_on(const Json& net) {
    // Airplane mode overrides the stored Wi-Fi switch.
    return net.at("wifi_enabled").get<bool>() && !net.at("airplane_mode").get<bool>();
}

bool wired_up(const Json& net) {
    const Json& wired = net.at("wired");
    // All four must hold: the port is present, switched on, has a cable, and has a profile
    // selected.
    return wired.at("present").get<bool>() && wired.at("enabled").get<bool>() &&
           wired.at("cable").get<bool>() && wired.at("active_profile").is_string();
}

const Json* active_wifi_profile(const Json& net) {
    const Json& active = net.at("active_wifi");
    // While the hotspot is active, no client profile counts as active.
    if (!active.is_string() || !wifi_radio_on(net) || net.at("hotspot").at("active").get<bool>()) {
        return nullptr;
    }
    return find_by(net.at("profiles"), "uuid", active.get<std::string>());
}

const Json* visible_network(const Json& net, const std::string& ssid) {
    // With the radio off, no scanned network is treated as visible.
    if (!wifi_radio_on(net)) return nullptr;
    return find_by(net.at("wifi_networks"), "ssid", ssid);
}

bool modem_ready(const Json& doc) {
    for (const Json& modem : doc.at("modem").at("modems")) {
        for (const Json& sim : modem.at("sims")) {
            if (!sim.at("locked").get<bool>()) return true;
        }
    }
    return false;
}

Connectivity connectivity(const Json& doc) {
    const Json& net = doc.at("network");
    // The order of checks is wired, then Wi-Fi, then mobile broadband. Example: an active Wi-Fi
    // profile whose SSID is missing from the scan list gives none, with no fallback to mobile
    // broadband.
    if (wired_up(net)) return connectivity_full;
    if (const Json* profile = active_wifi_profile(net)) {
        const Json* scan = visible_network(net, profile->at("ssid").get<std::string>());
        if (scan == nullptr) return connectivity_none;
        // Any captive_portal text on the scanned network gives portal instead of full.
        if (optional_text(*scan, "captive_portal")) return connectivity_portal;
        return connectivity_full;
    }
    if (net.at("mobile_broadband_enabled").get<bool>() && !net.at("airplane_mode").get<bool>() &&
        modem_ready(doc)) {
        return connectivity_full;
    }
    return connectivity_none;
}

Lease lease_of(const Json& net, const std::string& interface_name, const Json* profile) {
    Lease lease;
    if (profile != nullptr) {
        const Json& ipv4 = profile->at("ipv4");
        // A manual profile answers from its own block and skips DHCP; its first address is used,
        // and an empty list leaves address unset.
        if (ipv4.at("method") == "manual") {
            const Json& addresses = ipv4.at("addresses");
            if (!addresses.empty()) lease.address = addresses.front().get<std::string>();
            lease.gateway = optional_text(ipv4, "gateway");
            lease.dns = ipv4.at("dns").get<std::vector<std::string>>();
            return lease;
        }
    }
    const Json& dhcp = net.at("dhcp");
    // An interface with no DHCP entry leaves address, gateway and DNS empty.
    if (auto it = dhcp.find(interface_name); it != dhcp.end()) {
        lease.address = optional_text(*it, "address");
        lease.gateway = optional_text(*it, "gateway");
        lease.dns = it->at("dns").get<std::vector<std::string>>();
    }
    // Custom DNS servers of an automatic profile replace the ones DHCP hands out.
    if (profile != nullptr && !profile->at("ipv4").at("dns").empty()) {
        lease.dns = profile->at("ipv4").at("dns").get<std::vector<std::string>>();
    }
    return lease;
}

std::uint8_t signal_bars(int percent) {
    // Example: 80 gives 3, 74 gives 2, 25 gives 1, and 24 or a negative value gives 0.
    if (percent >= 75) return 3;
    if (percent >= 50) return 2;
    if (percent >= 25) return 1;
    return 0;
}

bool valid_ipv4(const std::string& text) {
    in_addr out{};
    // inet_pton returns 1 only for a valid dotted-quad address.
    return inet_pton(AF_INET, text.c_str(), &out) == 1;
}

bool valid_ip(const std::string& text) {
    in6_addr out{};
    return valid_ipv4(text) || inet_pton(AF_INET6, text.c_str(), &out) == 1;
}

bool valid_ipv4_with_prefix(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos || !valid_ipv4(text.substr(0, slash))) return false;
    const std::string prefix = text.substr(slash + 1);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value);
    return !prefix.empty() && ec == std::errc{} && end == prefix.data() + prefix.size() &&
           value <= 32;
}

// The NotFound error shared by every uuid lookup in the profile calls.
std::unexpected<Error> unknown_profile(const std::string& uuid) {
    return os_actions::detail::fail(ErrorKind::NotFound,
                                    "connection profile " + uuid + " does not exist");
}

}  // namespace os_actions::network::detail
