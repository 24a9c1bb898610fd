/*
 * Reads and changes the network part of the device JSON document: the wired port, radios, airplane
 * mode, hotspot, mobile broadband and VPNs, plus a captive portal lookup and a diagnostics report.
 * Reads go through read_device and edits through change_device, each lambda getting the whole
 * document. Connectivity, leases and the active Wi-Fi profile come from the helpers in
 * network_state. Each setter that can take away the route out ends with drop_vpns_when_offline,
 * and a VPN can only be started while connectivity is full.
 */
#include <fmt/format.h>

#include "os_actions/network.hpp"
#include "os_actions/network_state.hpp"

namespace os_actions::network {
namespace {

using os_actions::detail::change_device;
using os_actions::detail::fail;
using os_actions::detail::find_by;
using os_actions::detail::Json;
using os_actions::detail::optional_number;
using os_actions::detail::optional_text;
using os_actions::detail::read_device;

// A VPN cannot stay up once the device has no way out.
void drop_vpns_when_offline(Json& doc) {
    // Portal, limited and no connectivity all count as offline here, and every VPN entry is marked
    // inactive, not only the ones tied to the lost link.
    if (detail::connectivity(doc) == connectivity_full) return;
    for (Json& vpn : doc.at("network").at("vpn")) vpn["active"] = false;
}

const Json* wired_profile(const Json& net) {
    const Json& active = net.at("wired").at("active_profile");
    // A null or other non-string active_profile means no wired profile is selected.
    if (!active.is_string()) return nullptr;
    return find_by(net.at("profiles"), "uuid", active.get<std::string>());
}

}  // namespace

std::expected<std::optional<WiredStatus>, Error> get_wired() {
    return read_device([](const Json& doc) -> std::expected<std::optional<WiredStatus>, Error> {
        const Json& net = doc.at("network");
        const Json& wired = net.at("wired");
        // A missing port is an empty optional rather than an error, so callers can tell an absent
        // port from a failed read.
        if (!wired.at("present").get<bool>()) return std::optional<WiredStatus>{};
        WiredStatus status;
        status.interface_name = optional_text(wired, "interface");
        // enabled comes from wired_up, so a port switched on but without a cable or an active
        // profile reports false and gets no connection name or address.
        status.enabled = detail::wired_up(net);
        if (status.enabled) {
            const Json* profile = wired_profile(net);
            if (profile != nullptr) status.connection_name = profile->at("name").get<std::string>();
            // lease_of takes the first address of a manual profile, otherwise the DHCP entry for
            // this interface name.
            status.ipv4_address =
                detail::lease_of(net, status.interface_name.value_or(""), profile).address;
        }
        return std::optional<WiredStatus>{std::move(status)};
    });
}

std::expected<void, Error> set_wired(bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& net = doc.at("network");
        Json& wired = net.at("wired");
        if (!wired.at("present").get<bool>()) {
            return fail(ErrorKind::Unavailable, "the device has no wired network port");
        }
        wired["enabled"] = enabled;
        // A profile is picked only when none is active yet: the first ethernet profile with
        // autoconnect, in stored order. Switching off keeps the active profile for next time.
        if (enabled && !wired.at("active_profile").is_string()) {
            for (const Json& p : net.at("profiles")) {
                if (p.at("type") == "802-3-ethernet" && p.at("autoconnect").get<bool>()) {
                    wired["active_profile"] = p.at("uuid");
                    break;
                }
            }
        }
        // Switching the port off can drop connectivity below full, which switches off all VPNs.
        drop_vpns_when_offline(doc);
        return {};
    });
}

std::expected<RadioState, Error> get_radio_state() {
    return read_device([](const Json& doc) -> std::expected<RadioState, Error> {
        const Json& net = doc.at("network");
        RadioState state;
        // Every field is reported as 1 or 0.
        state.airplane_mode = net.at("airplane_mode").get<bool>() ? 1 : 0;
        // The radio counts as off under airplane mode even when wifi_enabled is stored as true.
        state.wifi_enabled = detail::wifi_radio_on(net) ? 1 : 0;
        state.bluetooth_enabled = doc.at("bluetooth").at("powered").get<bool>() ? 1 : 0;
        // Any modem entry counts, whether or not its SIM is locked.
        state.modem_available = doc.at("modem").at("modems").empty() ? 0 : 1;
        state.mobile_broadband_enabled = net.at("mobile_broadband_enabled").get<bool>() ? 1 : 0;
        state.hotspot_active = net.at("hotspot").at("active").get<bool>() ? 1 : 0;
        return state;
    });
}

std::expected<Connectivity, Error> get_connectivity() {
    return read_device([](const Json& doc) -> std::expected<Connectivity, Error> {
        return detail::connectivity(doc);
    });
}

std::expected<void, Error> set_airplane_mode(bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& net = doc.at("network");
        net["airplane_mode"] = enabled;
        // Enabling stops the hotspot and mobile broadband but leaves wifi_enabled as stored;
        // disabling restores neither of them.
        if (enabled) {
            net.at("hotspot")["active"] = false;
            net["mobile_broadband_enabled"] = false;
        }
        drop_vpns_when_offline(doc);
        return {};
    });
}

std::expected<void, Error> set_hotspot(bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& net = doc.at("network");
        Json& hotspot = net.at("hotspot");
        // The checks apply only to switching on; switching off always succeeds.
        if (enabled) {
            if (net.at("airplane_mode").get<bool>()) {
                return fail(ErrorKind::Unavailable, "airplane mode is on");
            }
            if (!net.at("wifi_enabled").get<bool>()) {
                return fail(ErrorKind::Unavailable, "Wi-Fi is turned off");
            }
            if (!hotspot.at("password_set").get<bool>()) {
                return fail(ErrorKind::Conflict,
                            "the hotspot has no password yet; apply a name and password first");
            }
        }
        // While the hotspot is active, active_wifi_profile returns nullptr, so starting it ends
        // any Wi-Fi client connection and may turn VPNs off below.
        hotspot["active"] = enabled;
        drop_vpns_when_offline(doc);
        return {};
    });
}

std::expected<void, Error> configure_hotspot(const HotspotConfiguration& configuration) {
    // The configuration is validated before the document is opened, so an invalid one changes
    // nothing.
    if (auto valid = configuration.validate(); !valid) return valid;
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& net = doc.at("network");
        if (net.at("airplane_mode").get<bool>()) {
            return fail(ErrorKind::Unavailable, "airplane mode is on");
        }
        if (!net.at("wifi_enabled").get<bool>()) {
            return fail(ErrorKind::Unavailable, "Wi-Fi is turned off");
        }
        Json& hotspot = net.at("hotspot");
        hotspot["ssid"] = configuration.ssid;
        hotspot["band"] = configuration.band;
        // Applying a configuration marks the password as set and starts the hotspot at once;
        // set_hotspot's password check looks at this flag.
        hotspot["password_set"] = true;
        hotspot["active"] = true;
        drop_vpns_when_offline(doc);
        return {};
    });
}

std::expected<std::vector<HotspotClient>, Error> list_hotspot_clients() {
    return read_device([](const Json& doc) -> std::expected<std::vector<HotspotClient>, Error> {
        const Json& hotspot = doc.at("network").at("hotspot");
        std::vector<HotspotClient> clients;
        // Stored clients are not listed while the hotspot is off.
        if (!hotspot.at("active").get<bool>()) return clients;
        for (const Json& c : hotspot.at("clients")) {
            clients.push_back(HotspotClient{c.at("name").get<std::string>(),
                                            c.at("mac").get<std::string>(), optional_text(c, "ip"),
                                            optional_number<std::int16_t>(c, "signal_dbm")});
        }
        return clients;
    });
}

std::expected<void, Error> set_mobile_broadband(bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& net = doc.at("network");
        if (enabled) {
            // The checks run in this order, so with no modem the message names the modem even when
            // airplane mode is also on.
            if (doc.at("modem").at("modems").empty()) {
                return fail(ErrorKind::Unavailable, "no mobile broadband modem is available");
            }
            if (net.at("airplane_mode").get<bool>()) {
                return fail(ErrorKind::Unavailable, "airplane mode is on");
            }
            // modem_ready is true when any modem has an unlocked SIM.
            if (!detail::modem_ready(doc)) {
                return fail(ErrorKind::Conflict, "the SIM is locked; unlock it with its PIN first");
            }
        }
        net["mobile_broadband_enabled"] = enabled;
        drop_vpns_when_offline(doc);
        return {};
    });
}

std::expected<std::vector<VpnConnection>, Error> list_vpn_connections() {
    return read_device([](const Json& doc) -> std::expected<std::vector<VpnConnection>, Error> {
        std::vector<VpnConnection> list;
        for (const Json& v : doc.at("network").at("vpn")) {
            list.push_back(
                VpnConnection{v.at("name").get<std::string>(), v.at("type").get<std::string>(),
                              v.at("gateway").get<std::string>(), v.at("active").get<bool>()});
        }
        return list;
    });
}

std::expected<void, Error> set_vpn_connection(const std::string& name, bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json* vpn = find_by(doc.at("network").at("vpn"), "name", name);
        if (vpn == nullptr) {
            return fail(ErrorKind::NotFound, "VPN connection \"" + name + "\" does not exist");
        }
        // Only starting a VPN needs full connectivity; stopping one is always allowed, and since a
        // VPN does not change connectivity, no VPN sweep follows.
        if (enabled && detail::connectivity(doc) != connectivity_full) {
            return fail(ErrorKind::Unavailable,
                        "cannot start \"" + name + "\": the device has no internet connection");
        }
        (*vpn)["active"] = enabled;
        return {};
    });
}

std::expected<std::string, Error> captive_portal_uri() {
    return read_device([](const Json& doc) -> std::expected<std::string, Error> {
        const Json& net = doc.at("network");
        // Only a Wi-Fi connection can report a portal: the active profile's SSID must be in the
        // scan list with a captive_portal text, otherwise the result is NotFound even over a wired
        // link.
        if (const Json* profile = detail::active_wifi_profile(net)) {
            if (const Json* scan = detail::visible_network(net, profile->at("ssid"))) {
                if (auto url = optional_text(*scan, "captive_portal")) return *url;
            }
        }
        return fail(ErrorKind::NotFound, "no captive portal was detected on the current network");
    });
}

std::expected<DiagnosticsReport, Error> connection_diagnostics() {
    return read_device([](const Json& doc) -> std::expected<DiagnosticsReport, Error> {
        const Json& net = doc.at("network");
        DiagnosticsReport report;
        report.connectivity = detail::connectivity(doc);
        const Json* profile = nullptr;
        // A wired link wins over Wi-Fi, as in connectivity(); with neither, device stays empty and
        // no lease is read.
        if (detail::wired_up(net)) {
            report.device = net.at("wired").at("interface").get<std::string>();
            profile = wired_profile(net);
        } else if ((profile = detail::active_wifi_profile(net)) != nullptr) {
            report.device = net.at("wifi_device").at("interface").get<std::string>();
        }
        // Maps connectivity onto NetworkManager-style state words; with no connectivity, airplane
        // mode reads as asleep.
        switch (report.connectivity) {
            case connectivity_full:
                report.networkmanager_state = "connected (global)";
                break;
            case connectivity_portal:
            case connectivity_limited:
                report.networkmanager_state = "connected (site only)";
                break;
            default:
                report.networkmanager_state =
                    net.at("airplane_mode").get<bool>() ? "asleep" : "disconnected";
        }
        if (report.device) {
            const detail::Lease lease = detail::lease_of(net, *report.device, profile);
            report.address = lease.address;
            report.gateway = lease.gateway;
            report.dns_servers = lease.dns;
            // Same rule as in lease_of: a non-empty DNS list on the profile replaces the DHCP
            // servers.
            if (profile != nullptr && !profile->at("ipv4").at("dns").empty()) {
                report.notes.emplace_back(
                    "Custom DNS servers replace the ones from DHCP on this connection.");
            }
            // A profile without a metered field reads as 0 here.
            if (profile != nullptr && profile->value("metered", 0) == metered_yes) {
                report.notes.emplace_back("This connection is marked as metered.");
            }
        } else {
            report.notes.emplace_back("No network connection is active.");
        }
        if (report.connectivity == connectivity_portal) {
            report.notes.emplace_back(
                "This network requires sign-in before it reaches the internet.");
        }
        // Each active VPN gets its own note.
        for (const Json& vpn : net.at("vpn")) {
            if (vpn.at("active").get<bool>()) {
                report.notes.push_back(
                    fmt::format("VPN \"{}\" is active; traffic may leave through it.",
                                vpn.at("name").get<std::string>()));
            }
        }
        return report;
    });
}

}  // namespace os_actions::network
