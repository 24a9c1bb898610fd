/*
 * Implements the simulated device's link-level network operations: the wired port, the radios,
 * airplane mode, the hotspot, mobile broadband, VPN switches, captive portal lookup and a
 * diagnostics report. Reads go through read_network_state and changes through change_network, each
 * handed a lambda that works on the stored NetworkState. fill_links installs them into the Backend
 * slot table. Every change here that can lower connectivity ends with drop_vpns_when_offline, and
 * a VPN can only be switched on under full connectivity. Together these keep the stored state from
 * holding an active VPN on a device with no way out.
 */
#include <fmt/format.h>

#include <algorithm>

#include "os_actions/bluetooth/bluez_record.hpp"
#include "os_actions/network/network.hpp"
#include "os_actions/network/network_simulated.hpp"
#include "os_actions/network/network_state.hpp"

namespace mirn::os_actions::network {
namespace {

using detail::change_network;
using detail::NetworkState;
using detail::read_network_state;
using mirn::os_actions::detail::fail;
using mirn::os_actions::detail::Json;

// A VPN cannot stay up once the device has no way out.
void drop_vpns_when_offline(NetworkState& state) {
    // Anything short of full connectivity counts as offline, including portal and limited. In
    // those cases every VPN is switched off, not only the one that used the lost link.
    if (detail::connectivity(state) == kConnectivityFull) return;
    for (stored::Vpn& vpn : state.net.vpn) vpn.active = false;
}

// Returns nullptr when no wired profile is active, or when the stored uuid no longer names a
// profile. Callers pass that null on to lease_of and test it before reading profile fields.
const stored::Profile* wired_profile(const stored::Network& net) {
    if (!net.wired.active_profile) return nullptr;
    return detail::find_profile(net, *net.wired.active_profile);
}

}  // namespace

namespace simulated {
namespace {

// A device without a wired port is an empty optional, not an error, so callers can tell "no port"
// from a failed read.
std::expected<std::optional<WiredStatus>, Error> get_wired() {
    return read_network_state(
        [](const NetworkState& state) -> std::expected<std::optional<WiredStatus>, Error> {
            const stored::Network& net = state.net;
            if (!net.wired.present) return std::optional<WiredStatus>{};
            WiredStatus status;
            status.interface_name = net.wired.interface_name;
            status.enabled = detail::wired_up(net);
            // Connection name and address are filled only while the link is up. A down port
            // reports just its interface name and enabled=false.
            if (status.enabled) {
                const stored::Profile* profile = wired_profile(net);
                if (profile != nullptr) status.connection_name = profile->name;
                status.ipv4_address =
                    detail::lease_of(net, status.interface_name.value_or(""), profile).address;
            }
            return std::optional<WiredStatus>{std::move(status)};
        });
}

// Disabling keeps active_profile, so turning the port back on reconnects the same profile.
// Enabling without one picks a profile below.
std::expected<void, Error> set_wired(bool enabled) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        if (!net.wired.present) {
            return fail(ErrorKind::Unavailable, "the device has no wired network port");
        }
        net.wired.enabled = enabled;
        if (enabled && !net.wired.active_profile) {
            // Takes the first autoconnect profile of NetworkManager's Ethernet type, in stored
            // order. If none qualifies, the port is up with no profile.
            for (const stored::Profile& p : net.profiles) {
                if (p.type == "802-3-ethernet" && p.autoconnect) {
                    net.wired.active_profile = p.uuid;
                    break;
                }
            }
        }
        // Runs after enabled is written, because turning the port off may remove the only route
        // out.
        drop_vpns_when_offline(state);
        return {};
    });
}

std::expected<RadioState, Error> get_radio_state() {
    // Reads the whole device document, not just the network state, because the Bluetooth power
    // flag lives in a separate "bluetooth" record. Either record failing to parse fails the whole
    // call.
    return mirn::os_actions::detail::read_device(
        [](const Json& doc) -> std::expected<RadioState, Error> {
            auto state = detail::read_network(doc);
            if (!state) return std::unexpected(std::move(state.error()));
            auto bluetooth =
                mirn::os_actions::detail::read_record<bluez::stored::Bluetooth>(doc, "bluetooth");
            if (!bluetooth) return std::unexpected(std::move(bluetooth.error()));
            const stored::Network& net = state->net;
            RadioState radio;
            // RadioState carries 0/1 integers, not bools. modem_available comes from the modem
            // list, independent of whether mobile broadband is switched on.
            radio.airplane_mode = net.airplane_mode ? 1 : 0;
            radio.wifi_enabled = detail::wifi_radio_on(net) ? 1 : 0;
            radio.bluetooth_enabled = bluetooth->powered ? 1 : 0;
            radio.modem_available = state->modems.modems.empty() ? 0 : 1;
            radio.mobile_broadband_enabled = net.mobile_broadband_enabled ? 1 : 0;
            radio.hotspot_active = net.hotspot.active ? 1 : 0;
            return radio;
        });
}

std::expected<Connectivity, Error> get_connectivity() {
    return read_network_state([](const NetworkState& state) -> std::expected<Connectivity, Error> {
        return detail::connectivity(state);
    });
}

// Turning airplane mode on stops the hotspot and mobile broadband. Turning it off restores
// neither; they stay off until set again. wifi_enabled is never touched here.
std::expected<void, Error> set_airplane_mode(bool enabled) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        state.net.airplane_mode = enabled;
        if (enabled) {
            state.net.hotspot.active = false;
            state.net.mobile_broadband_enabled = false;
        }
        drop_vpns_when_offline(state);
        return {};
    });
}

std::expected<void, Error> set_hotspot(bool enabled) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        // Only switching on is checked; switching off always succeeds. The checks run in order, so
        // airplane mode is reported before Wi-Fi being off, and that before a missing password.
        if (enabled) {
            if (net.airplane_mode) return fail(ErrorKind::Unavailable, "airplane mode is on");
            if (!net.wifi_enabled) return fail(ErrorKind::Unavailable, "Wi-Fi is turned off");
            if (!net.hotspot.password_set) {
                return fail(ErrorKind::Conflict,
                            "the hotspot has no password yet; apply a name and password first");
            }
        }
        net.hotspot.active = enabled;
        drop_vpns_when_offline(state);
        return {};
    });
}

std::expected<void, Error> configure_hotspot(const HotspotConfiguration& configuration) {
    // Validation runs before change_network, so an invalid configuration never touches the stored
    // state.
    if (auto valid = configuration.validate(); !valid) return valid;
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        stored::Network& net = state.net;
        if (net.airplane_mode) return fail(ErrorKind::Unavailable, "airplane mode is on");
        if (!net.wifi_enabled) return fail(ErrorKind::Unavailable, "Wi-Fi is turned off");
        // Only a flag records that a password exists; the password itself is not written to this
        // state. Applying a configuration also starts the hotspot.
        net.hotspot.ssid = configuration.ssid;
        net.hotspot.band = configuration.band;
        net.hotspot.password_set = true;
        net.hotspot.active = true;
        drop_vpns_when_offline(state);
        return {};
    });
}

std::expected<std::vector<HotspotClient>, Error> list_hotspot_clients() {
    return read_network_state(
        [](const NetworkState& state) -> std::expected<std::vector<HotspotClient>, Error> {
            std::vector<HotspotClient> clients;
            // An inactive hotspot lists no clients, even if stale clients remain stored.
            if (!state.net.hotspot.active) return clients;
            for (const stored::HotspotClient& c : state.net.hotspot.clients) {
                clients.push_back(HotspotClient{c.name, c.mac, c.ip, c.signal_dbm});
            }
            return clients;
        });
}

std::expected<void, Error> set_mobile_broadband(bool enabled) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        // As with the hotspot, disabling is unconditional. Enabling needs a modem, airplane mode
        // off, and a ready (unlocked) SIM, checked in that order.
        if (enabled) {
            if (state.modems.modems.empty()) {
                return fail(ErrorKind::Unavailable, "no mobile broadband modem is available");
            }
            if (state.net.airplane_mode) return fail(ErrorKind::Unavailable, "airplane mode is on");
            if (!detail::modem_ready(state.modems)) {
                return fail(ErrorKind::Conflict, "the SIM is locked; unlock it with its PIN first");
            }
        }
        state.net.mobile_broadband_enabled = enabled;
        drop_vpns_when_offline(state);
        return {};
    });
}

std::expected<std::vector<VpnConnection>, Error> list_vpn_connections() {
    return read_network_state(
        [](const NetworkState& state) -> std::expected<std::vector<VpnConnection>, Error> {
            std::vector<VpnConnection> list;
            for (const stored::Vpn& v : state.net.vpn) {
                list.push_back(VpnConnection{v.name, v.type, v.gateway, v.active});
            }
            return list;
        });
}

std::expected<void, Error> set_vpn_connection(const std::string& name, bool enabled) {
    return change_network([&](NetworkState& state) -> std::expected<void, Error> {
        // Finds the VPN by exact, case-sensitive name; the first match wins.
        const auto vpn = std::ranges::find(state.net.vpn, name, &stored::Vpn::name);
        if (vpn == state.net.vpn.end()) {
            return fail(ErrorKind::NotFound, "VPN connection \"" + name + "\" does not exist");
        }
        // Only starting a VPN needs full connectivity. Stopping one always succeeds, even while
        // offline.
        if (enabled && detail::connectivity(state) != kConnectivityFull) {
            return fail(ErrorKind::Unavailable,
                        "cannot start \"" + name + "\": the device has no internet connection");
        }
        vpn->active = enabled;
        return {};
    });
}

std::expected<std::string, Error> captive_portal_uri() {
    return read_network_state([](const NetworkState& state) -> std::expected<std::string, Error> {
        // Only a Wi-Fi connection can report a portal: the active profile's SSID is looked up
        // among the visible scan results. A wired link, or a network that has dropped out of the
        // scan, gives NotFound.
        if (const stored::Profile* profile = detail::active_wifi_profile(state.net)) {
            if (const stored::Scan* scan =
                    detail::visible_network(state.net, profile->ssid.value_or(""))) {
                if (scan->captive_portal) return *scan->captive_portal;
            }
        }
        return fail(ErrorKind::NotFound, "no captive portal was detected on the current network");
    });
}

std::expected<DiagnosticsReport, Error> connection_diagnostics() {
    return read_network_state(
        [](const NetworkState& state) -> std::expected<DiagnosticsReport, Error> {
            const stored::Network& net = state.net;
            DiagnosticsReport report;
            report.connectivity = detail::connectivity(state);
            const stored::Profile* profile = nullptr;
            // A wired link that is up takes precedence over Wi-Fi. If neither is active,
            // report.device stays empty and only the "no connection" note is added.
            if (detail::wired_up(net)) {
                report.device = net.wired.interface_name.value_or("");
                profile = wired_profile(net);
            } else if ((profile = detail::active_wifi_profile(net)) != nullptr) {
                report.device = net.wifi_device.interface_name;
            }
            switch (report.connectivity) {
                // The strings follow NetworkManager's own state names. For example, portal or
                // limited connectivity reads "connected (site only)", and no connectivity reads
                // "asleep" only when airplane mode is on.
                case kConnectivityFull:
                    report.networkmanager_state = "connected (global)";
                    break;
                case kConnectivityPortal:
                case kConnectivityLimited:
                    report.networkmanager_state = "connected (site only)";
                    break;
                default:
                    report.networkmanager_state = net.airplane_mode ? "asleep" : "disconnected";
            }
            if (report.device) {
                const detail::Lease lease = detail::lease_of(net, *report.device, profile);
                report.address = lease.address;
                report.gateway = lease.gateway;
                report.dns_servers = lease.dns;
                // The custom-DNS note appears only when the profile has its own IPv4 DNS list.
                // With a null profile (an active link without a matching profile), no profile
                // notes are added.
                if (profile != nullptr && profile->ipv4 && !profile->ipv4->dns.empty()) {
                    report.notes.emplace_back(
                        "Custom DNS servers replace the ones from DHCP on this connection.");
                }
                if (profile != nullptr && profile->metered.value_or(0) == metered_yes) {
                    report.notes.emplace_back("This connection is marked as metered.");
                }
            } else {
                report.notes.emplace_back("No network connection is active.");
            }
            if (report.connectivity == kConnectivityPortal) {
                report.notes.emplace_back(
                    "This network requires sign-in before it reaches the internet.");
            }
            // One note for each active VPN, in stored order.
            for (const stored::Vpn& vpn : net.vpn) {
                if (vpn.active) {
                    report.notes.push_back(fmt::format(
                        "VPN \"{}\" is active; traffic may leave through it.", vpn.name));
                }
            }
            return report;
        });
}

}  // namespace

// Assigns function pointers only; the slots it does not name keep whatever the table already held.
void fill_links(Backend& slots) {
    slots.get_wired = get_wired;
    slots.set_wired = set_wired;
    slots.get_radio_state = get_radio_state;
    slots.get_connectivity = get_connectivity;
    slots.set_airplane_mode = set_airplane_mode;
    slots.set_hotspot = set_hotspot;
    slots.configure_hotspot = configure_hotspot;
    slots.list_hotspot_clients = list_hotspot_clients;
    slots.set_mobile_broadband = set_mobile_broadband;
    slots.list_vpn_connections = list_vpn_connections;
    slots.set_vpn_connection = set_vpn_connection;
    slots.captive_portal_uri = captive_portal_uri;
    slots.connection_diagnostics = connection_diagnostics;
}

}  // namespace simulated
}  // namespace mirn::os_actions::network
