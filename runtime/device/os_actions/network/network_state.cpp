/*
 * Reads the network and modem sections of the device document into a NetworkState and derives
 * facts from them. These facts are whether the Wi-Fi radio or the wired port is up, which Wi-Fi
 * profile is in use, the connectivity level, an interface's addresses and the signal bars. It also
 * holds the address syntax checks and the shared unknown-profile error.
 */
#include "os_actions/network/network_state.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace mirn::os_actions::network::detail {

// Both sections must parse. The first failure is returned and no partial state is built.
std::expected<NetworkState, Error> read_network(const Json& doc) {
    auto net = mirn::os_actions::detail::read_record<stored::Network>(doc, kSection);
    if (!net) return std::unexpected(std::move(net.error()));
    auto modems = mirn::os_actions::detail::read_record<modem::stored::Modems>(doc, "modem");
    if (!modems) return std::unexpected(std::move(modems.error()));
    return NetworkState{*std::move(net), *std::move(modems)};
}

bool wifi_radio_on(const stored::Network& net) { return net.wifi_enabled && !net.airplane_mode; }

bool wired_up(const stored::Network& net) {
    const stored::Wired& wired = net.wired;
    // All four conditions are needed. A port with a cable but no active profile, for example, is
    // not up.
    return wired.present && wired.enabled && wired.cable && wired.active_profile.has_value();
}

const stored::Profile* find_profile(const stored::Network& net, const std::string& uuid) {
    const auto found = std::ranges::find(net.profiles, uuid, &stored::Profile::uuid);
    return found == net.profiles.end() ? nullptr : &*found;
}

stored::Profile* find_profile(stored::Network& net, const std::string& uuid) {
    const auto found = std::ranges::find(net.profiles, uuid, &stored::Profile::uuid);
    return found == net.profiles.end() ? nullptr : &*found;
}

const stored::Profile* active_wifi_profile(const stored::Network& net) {
    // A stored active_wifi counts only while the radio is on and no hotspot runs. Turning Wi-Fi
    // off therefore keeps the uuid but yields no active profile.
    if (!net.active_wifi || !wifi_radio_on(net) || net.hotspot.active) return nullptr;
    return find_profile(net, *net.active_wifi);
}

const stored::Scan* visible_network(const stored::Network& net, const std::string& ssid) {
    if (!wifi_radio_on(net)) return nullptr;
    const auto found = std::ranges::find(net.wifi_networks, ssid, &stored::Scan::ssid);
    return found == net.wifi_networks.end() ? nullptr : &*found;
}

// True as soon as any SIM in any modem is unlocked. No modems, or only locked SIMs, give false.
bool modem_ready(const modem::stored::Modems& modems) {
    for (const modem::stored::Modem& modem : modems.modems) {
        for (const modem::stored::Sim& sim : modem.sims) {
            if (!sim.locked) return true;
        }
    }
    return false;
}

// Checks wired first, then Wi-Fi, then mobile broadband. An active Wi-Fi profile decides the
// result alone. If its SSID is missing from the scan list the answer is None, and mobile broadband
// is not tried. A scan that has a captive portal gives Portal.
Connectivity connectivity(const NetworkState& state) {
    const stored::Network& net = state.net;
    if (wired_up(net)) return kConnectivityFull;
    if (const stored::Profile* profile = active_wifi_profile(net)) {
        const stored::Scan* scan = visible_network(net, profile->ssid.value_or(""));
        if (scan == nullptr) return kConnectivityNone;
        if (scan->captive_portal) return kConnectivityPortal;
        return kConnectivityFull;
    }
    if (net.mobile_broadband_enabled && !net.airplane_mode && modem_ready(state.modems)) {
        return kConnectivityFull;
    }
    return kConnectivityNone;
}

std::expected<Connectivity, Error> connectivity(const Json& doc) {
    auto state = read_network(doc);
    if (!state) return std::unexpected(std::move(state.error()));
    return connectivity(*state);
}

Lease lease_of(const stored::Network& net, const std::string& interface_name,
               const stored::Profile* profile) {
    Lease lease;
    // A manual profile never consults DHCP. Its first address, gateway and DNS are used, and an
    // empty address list leaves the address unset.
    if (profile != nullptr && profile->ipv4 && profile->ipv4->method == "manual") {
        const stored::Ipv4& ipv4 = *profile->ipv4;
        if (!ipv4.addresses.empty()) lease.address = ipv4.addresses.front();
        lease.gateway = ipv4.gateway;
        lease.dns = ipv4.dns;
        return lease;
    }
    if (auto it = net.dhcp.find(interface_name); it != net.dhcp.end()) {
        lease.address = it->second.address;
        lease.gateway = it->second.gateway;
        lease.dns = it->second.dns;
    }
    // Custom DNS servers of an automatic profile replace the ones DHCP hands out.
    if (profile != nullptr && profile->ipv4 && !profile->ipv4->dns.empty()) {
        lease.dns = profile->ipv4->dns;
    }
    return lease;
}

// The lower bounds are 75, 50 and 25 percent: 74 gives 2 bars, and 24 or any negative value gives
// 0.
std::uint8_t signal_bars(int percent) {
    if (percent >= 75) return 3;
    if (percent >= 50) return 2;
    if (percent >= 25) return 1;
    return 0;
}

bool valid_ipv4(const std::string& text) {
    in_addr out{};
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

std::unexpected<Error> unknown_profile(const std::string& uuid) {
    return mirn::os_actions::detail::fail(ErrorKind::NotFound,
                                          "connection profile " + uuid + " does not exist");
}

}  // namespace mirn::os_actions::network::detail
