/*
 * Reads what the Network page shows from NetworkManager over the system bus, and fill_reads puts
 * each reader into a Backend's slots. Most readers run one lambda inside nm::with_networkmanager
 * and turn the service's settings maps into page types with small converters for metering, MAC
 * policy, IPv4, proxy and VPN details. The Wi-Fi list keeps process-wide state: whole_listing
 * stores the access points and in-use paths in a mutex-guarded LastListing.
 * list_wifi_networks_after_strengths reuses that listing when only strengths changed, and falls
 * back to a whole listing otherwise. Scan requests are limited by a static timestamp in scan_due,
 * and radio state joins the service's switches with the kernel's rfkill reading.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "atomic_file/safe_read.hpp"
#include "bounded_text/bounded_text.hpp"
#include "os_actions/network/hotspot_leases.hpp"
#include "os_actions/network/network_manager.hpp"
#include "os_actions/network/network_manager_bus.hpp"
#include "os_actions/network/network_state.hpp"
#include "os_actions/network/rfkill.hpp"

// What the Network page reads, from NetworkManager.
namespace mirn::os_actions::network::system {
namespace {

using nm::kDeviceActivated;
using nm::kNoObject;
using system_bus::ServiceCall;
using system_bus::value_or;

// Where NetworkManager's shared mode keeps the leases it hands to hotspot clients.
constexpr const char* kLeaseFolder = "/var/lib/NetworkManager";

// Any value other than 1 or 2, including the default 0 and numbers the code does not know, maps to
// metered_automatic.
std::uint8_t metered_of(std::int32_t value) {
    // The service also knows "guess yes" and "guess no": both are still its own decision.
    if (value == 1) return metered_yes;
    if (value == 2) return metered_no;
    return metered_automatic;
}

// Any other string maps to mac_permanent, including the empty string that a missing
// cloned-mac-address reads as.
std::uint8_t mac_policy_of(const std::string& value) {
    if (value == "random") return mac_random;
    if (value == "stable") return mac_stable;
    return mac_permanent;
}

// Returns nullopt for any method other than "auto" or "manual", so only those two can be shown or
// edited. A missing section or method reads as "auto".
std::optional<Ipv4Settings> ipv4_of(const nm::Settings& settings) {
    const auto section = settings.find("ipv4");
    // An empty map lets a profile without an ipv4 section read as automatic, with no addresses,
    // gateway or DNS.
    const std::map<std::string, sdbus::Variant> none;
    const auto& ipv4 = section == settings.end() ? none : section->second;
    const std::string method = value_or<std::string>(ipv4, "method", "auto");
    if (method != "auto" && method != "manual") return std::nullopt;
    Ipv4Settings result;
    result.automatic = method == "auto";
    using Entries = std::vector<std::map<std::string, sdbus::Variant>>;
    for (const auto& entry : value_or<Entries>(ipv4, "address-data", {})) {
        result.addresses.push_back(value_or<std::string>(entry, "address", {}) + "/" +
                                   std::to_string(value_or<std::uint32_t>(entry, "prefix", 32)));
    }
    // An empty or missing gateway leaves result.gateway unset rather than holding an empty string.
    if (auto gateway = value_or<std::string>(ipv4, "gateway", {}); !gateway.empty()) {
        result.gateway = gateway;
    }
    // The service packs each DNS server as one 32-bit number, and nm::unpacked_ipv4 turns it into
    // text.
    for (std::uint32_t packed : value_or<std::vector<std::uint32_t>>(ipv4, "dns", {})) {
        result.dns_servers.push_back(nm::unpacked_ipv4(packed));
    }
    return result;
}

// A missing section or method 0 is NoProxy. Any other method is reported only through its PAC URL,
// and without one it is ProxyUnreadable.
ProxySetting proxy_of(const nm::Settings& settings) {
    const auto section = settings.find("proxy");
    if (section == settings.end()) return NoProxy{};
    const auto method = value_or<std::int32_t>(section->second, "method", 0);
    if (method == 0) return NoProxy{};
    const std::string pac = value_or<std::string>(section->second, "pac-url", {});
    if (pac.empty()) return ProxyUnreadable{};
    return ProxyUrl{pac};
}

// Both plugin VPNs and WireGuard profiles count, so both appear in the VPN list and the
// diagnostics notes.
bool is_vpn(const nm::Profile& profile) {
    return profile.type() == "vpn" || profile.type() == "wireguard";
}

// A plugin VPN's type is the part of its service-type after the last dot: "x.y.openvpn" gives
// "openvpn". A name without a dot is returned whole, and a missing one gives an empty string.
std::string vpn_type_of(const nm::Profile& profile) {
    if (profile.type() == "wireguard") return "wireguard";
    const std::string service = profile.text("vpn", "service-type");
    const auto dot = service.rfind('.');
    return dot == std::string::npos ? service : service.substr(dot + 1);
}

// Tries the vpn data's "remote", then its "gateway", then the first WireGuard peer with a
// non-empty endpoint. If none is found, the result is an empty string.
std::string vpn_gateway_of(const nm::Profile& profile) {
    if (const auto vpn = profile.settings.find("vpn"); vpn != profile.settings.end()) {
        const auto data = value_or<std::map<std::string, std::string>>(vpn->second, "data", {});
        for (const char* key : {"remote", "gateway"}) {
            if (auto found = data.find(key); found != data.end()) return found->second;
        }
    }
    if (const auto wg = profile.settings.find("wireguard"); wg != profile.settings.end()) {
        using Peers = std::vector<std::map<std::string, sdbus::Variant>>;
        for (const auto& peer : value_or<Peers>(wg->second, "peers", {})) {
            if (auto endpoint = value_or<std::string>(peer, "endpoint", {}); !endpoint.empty()) {
                return endpoint;
            }
        }
    }
    return {};
}

// Whether enough time has passed since this process last asked for a scan.
bool scan_due() {
    // Zero means this process has not asked yet, so the first call is always due.
    static std::atomic<std::int64_t> last{0};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::int64_t previous = last.load();
    constexpr std::int64_t kScanInterval = 30;
    // Example: with a last request at 100 s, a call at 120 s is refused and one at 131 s may
    // proceed.
    if (previous != 0 && now - previous < kScanInterval) return false;
    // If two threads read the same previous value, only the one whose exchange succeeds sends the
    // scan. The other gets false.
    return last.compare_exchange_strong(previous, now);
}

// Turns the service's numeric overall state into text for diagnostics. Any value not listed,
// including the 0 read for a missing property, gives "unknown".
std::string state_text(std::uint32_t state) {
    switch (state) {
        case 70:
            return "connected (global)";
        case 60:
            return "connected (site only)";
        case 50:
            return "connected (local only)";
        case 40:
            return "connecting";
        case 30:
            return "disconnecting";
        case 20:
            return "disconnected";
        case 10:
            return "asleep";
        default:
            return "unknown";
    }
}

// One row per network: its strongest access point, connected if any of them is in use;
// strongest first, as a scan list reads.
std::vector<WifiNetwork> networks_of(const std::vector<nm::AccessPoint>& access_points,
                                     const std::vector<std::string>& in_use) {
    std::vector<WifiNetwork> networks;
    for (const nm::AccessPoint& ap : access_points) {
        // Each access point is matched by object path against the in-use list, and each network by
        // a linear search on SSID.
        const bool current = std::ranges::find(in_use, ap.path) != in_use.end();
        auto same = std::ranges::find(networks, ap.ssid, &WifiNetwork::ssid);
        if (same != networks.end()) {
            // A network is connected if any of its access points is in use, even when a stronger
            // one supplies the row's other fields.
            same->connected = same->connected || current;
            // An access point no stronger than the row's current one is skipped, so on equal
            // strength the first one seen keeps the row.
            if (ap.strength <= same->strength_percent) continue;
        } else {
            // A new row gets only its SSID and connected flag here. The fields shared with a
            // stronger replacement are set below.
            same = networks.insert(networks.end(), WifiNetwork{});
            same->ssid = ap.ssid;
            same->connected = current;
        }
        same->security = ap.security;
        same->secured = ap.security != security_open;
        // Strength is capped at 100 before the bars are worked out from it.
        same->strength_percent = std::min<std::uint8_t>(ap.strength, 100);
        same->signal = detail::signal_bars(same->strength_percent);
        same->frequency_mhz = ap.frequency_mhz;
    }
    // A stable sort keeps first-seen order among networks of equal strength.
    std::ranges::stable_sort(networks, std::greater<>{}, &WifiNetwork::strength_percent);
    return networks;
}

// The access points of the last whole listing, which a change of strengths alone updates: the
// service renews strengths every few seconds, and reading every device and access point again
// for each of them kept it busy for a page nobody touched.
struct LastListing {
    // Guards every field below, which are read and written from both listing paths.
    std::mutex lock;
    std::vector<nm::AccessPoint> access_points;
    std::vector<std::string> in_use;
    // False until a whole listing succeeds, and set back to false when Wi-Fi is found off, so the
    // strengths path never builds on a list taken before that.
    bool held = false;
};

// A function-local static, so the process has one listing, built on first use.
LastListing& last_listing() {
    static LastListing listing;
    return listing;
}

// The whole list, read on `call` and held as the last listing.
std::expected<std::vector<WifiNetwork>, Error> whole_listing(ServiceCall& call) {
    LastListing& last = last_listing();
    if (!nm::wireless_enabled(call)) {
        std::lock_guard guard(last.lock);
        last.held = false;
        return std::unexpected(Error{ErrorKind::Unavailable, "Wi-Fi is turned off"});
    }
    std::vector<std::string> in_use;
    // Also fills in_use with the object paths of the access points currently in use.
    std::vector<nm::AccessPoint> access_points = nm::access_points(call, &in_use);
    // The rows are built before the vectors are moved into the held listing below.
    std::vector<WifiNetwork> networks = networks_of(access_points, in_use);
    {
        std::lock_guard guard(last.lock);
        last.access_points = std::move(access_points);
        last.in_use = std::move(in_use);
        last.held = true;
    }
    // Ask for a fresh scan for a later read, without waiting for the answer and at most once in
    // a while: the service refuses scans right after one another anyway.
    if (scan_due()) {
        for (const nm::Device& device : nm::devices(call)) {
            if (device.type != nm::kDeviceWifi) continue;
            // The request is sent to every Wi-Fi device without waiting for a reply, so the list
            // returned here comes from before the scan.
            call.object(device.path)
                .callMethod("RequestScan")
                .onInterface(nm::kWireless)
                .withArguments(std::map<std::string, sdbus::Variant>{})
                .dontExpectReply();
        }
    }
    return networks;
}

std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks() {
    return nm::with_networkmanager(whole_listing);
}

// Copies the held listing only if it exists and holds every changed path. Otherwise access_points
// stays empty and the lambda reads everything again. The copy is taken under the lock so the bus
// calls run without holding it.
std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks_after_strengths(
    const std::vector<std::string>& changed, PageConnection& connection) {
    LastListing& last = last_listing();
    std::vector<nm::AccessPoint> access_points;
    std::vector<std::string> in_use;
    {
        std::lock_guard guard(last.lock);
        const bool all_held =
            last.held && std::ranges::all_of(changed, [&](const std::string& path) {
                return std::ranges::find(last.access_points, path, &nm::AccessPoint::path) !=
                       last.access_points.end();
            });
        if (all_held) {
            access_points = last.access_points;
            in_use = last.in_use;
        }
    }
    // Runs on the page's own conversation rather than through with_networkmanager.
    return connection.conversation().run(
        [&](ServiceCall& call) -> std::expected<std::vector<WifiNetwork>, Error> {
            // An empty copy also covers a held listing with no access points, which is read the
            // whole way too.
            if (access_points.empty()) return whole_listing(call);
            try {
                for (const std::string& path : changed) {
                    const auto strength =
                        call.property<std::uint8_t>(path, nm::kAccessPoint, "Strength");
                    // This find always succeeds, because the copy was taken only when it held
                    // every changed path.
                    std::ranges::find(access_points, path, &nm::AccessPoint::path)->strength =
                        strength;
                }
            } catch (const sdbus::Error&) {
                // An access point gone meanwhile (or any other surprise) is read the whole way.
                return whole_listing(call);
            }
            // Writes the new strengths back for paths the held listing still has. If Wi-Fi was
            // found off meanwhile, held is false and nothing is written.
            std::lock_guard guard(last.lock);
            if (last.held) {
                for (const nm::AccessPoint& ap : access_points) {
                    auto held =
                        std::ranges::find(last.access_points, ap.path, &nm::AccessPoint::path);
                    if (held != last.access_points.end()) held->strength = ap.strength;
                }
            }
            // Uses the held in-use paths, so this path reports only strength changes and never a
            // change of which network is connected.
            return networks_of(access_points, in_use);
        });
}

std::expected<std::vector<SavedProfile>, Error> list_saved_network_profiles() {
    return nm::with_networkmanager(
        [](ServiceCall& call) -> std::expected<std::vector<SavedProfile>, Error> {
            std::vector<SavedProfile> saved;
            for (const nm::Profile& profile : nm::profiles(call)) {
                const auto connection = profile.settings.find("connection");
                // A missing connection section or autoconnect key counts as autoconnect on.
                const bool autoconnect = connection == profile.settings.end() ||
                                         value_or<bool>(connection->second, "autoconnect", true);
                // The name is shown, so it is bounded; the network it joins is kept whole, since a
                // connect request names it.
                saved.push_back(SavedProfile{bounded_text::name_of(profile.id()), profile.uuid(),
                                             profile.type(), autoconnect, profile.ssid(),
                                             profile.is_access_point()});
            }
            return saved;
        });
}

// Fields with no matching section keep ProfileSettings' defaults.
ProfileSettings settings_of(const nm::Profile& profile) {
    ProfileSettings settings;
    settings.ipv4 = ipv4_of(profile.settings);
    settings.proxy = proxy_of(profile.settings);
    const auto connection = profile.settings.find("connection");
    if (connection != profile.settings.end()) {
        settings.metered = metered_of(value_or<std::int32_t>(connection->second, "metered", 0));
    }
    // Both sections are checked in order, so a profile with both takes the Ethernet one's policy.
    for (const char* section : {"802-11-wireless", "802-3-ethernet"}) {
        if (auto found = profile.settings.find(section); found != profile.settings.end()) {
            settings.mac_policy =
                mac_policy_of(value_or<std::string>(found->second, "cloned-mac-address", {}));
        }
    }
    return settings;
}

std::expected<ProfileSettings, Error> connection_profile_settings(const std::string& uuid) {
    return nm::with_networkmanager([&](ServiceCall& call) -> std::expected<ProfileSettings, Error> {
        auto profile = nm::profile_by_uuid(call, uuid);
        if (!profile) return detail::unknown_profile(uuid);
        return settings_of(*profile);
    });
}

// Keyed by UUID; a later profile with the same UUID replaces an earlier one.
std::expected<std::map<std::string, ProfileSettings>, Error> saved_profile_settings() {
    return nm::with_networkmanager(
        [](ServiceCall& call) -> std::expected<std::map<std::string, ProfileSettings>, Error> {
            std::map<std::string, ProfileSettings> all;
            for (const nm::Profile& profile : nm::profiles(call)) {
                all.insert_or_assign(profile.uuid(), settings_of(profile));
            }
            return all;
        });
}

std::expected<std::vector<HotspotClient>, Error> list_hotspot_clients() {
    return nm::with_networkmanager(
        [](ServiceCall& call) -> std::expected<std::vector<HotspotClient>, Error> {
            std::vector<HotspotClient> clients;
            // Only active connections whose profile is found and is an access point are used. For
            // each, every device of that connection is checked for a dnsmasq lease file named
            // after its interface.
            for (const nm::ActiveConnection& active : nm::active_connections(call)) {
                auto profile = nm::profile_by_uuid(call, active.uuid);
                if (!profile || !profile->is_access_point()) continue;
                for (const nm::Device& device : nm::devices(call)) {
                    if (std::ranges::find(active.devices, device.path) == active.devices.end())
                        continue;
                    const auto path = std::filesystem::path(kLeaseFolder) /
                                      ("dnsmasq-" + device.interface_name + ".leases");
                    auto text = mirn::atomic_file::read_document(path);
                    // Shared mode keeps no leases file on every version: then no client is known.
                    if (!text || !*text) continue;
                    auto found = detail::hotspot_leases(**text);
                    clients.insert(clients.end(), found.begin(), found.end());
                }
            }
            return clients;
        });
}

std::expected<std::vector<VpnConnection>, Error> list_vpn_connections() {
    return nm::with_networkmanager(
        [](ServiceCall& call) -> std::expected<std::vector<VpnConnection>, Error> {
            // Active connections are read once, then each VPN profile is checked against them. A
            // profile is up only if an activated connection has its UUID.
            const auto active = nm::active_connections(call);
            std::vector<VpnConnection> vpns;
            for (const nm::Profile& profile : nm::profiles(call)) {
                if (!is_vpn(profile)) continue;
                const bool up = std::ranges::any_of(active, [&](const nm::ActiveConnection& a) {
                    return a.uuid == profile.uuid() && a.state == nm::kActiveActivated;
                });
                // Name and gateway are bounded because they are shown. The type comes from the
                // profile's own settings.
                vpns.push_back(
                    VpnConnection{bounded_text::name_of(profile.id()), vpn_type_of(profile),
                                  bounded_text::name_of(vpn_gateway_of(profile)), up});
            }
            return vpns;
        });
}

std::expected<std::optional<WiredStatus>, Error> get_wired() {
    return nm::with_networkmanager(
        [](ServiceCall& call) -> std::expected<std::optional<WiredStatus>, Error> {
            // Only the first Ethernet device is reported, and none at all is a success holding an
            // empty optional, not an error.
            auto device = nm::first_device_of_type(call, nm::kDeviceEthernet);
            if (!device) return std::optional<WiredStatus>{};
            WiredStatus wired;
            wired.interface_name = device->interface_name;
            wired.enabled = device->state == kDeviceActivated;
            if (device->active_connection != kNoObject) {
                const auto p = call.properties(device->active_connection, nm::kActive);
                // An empty Id leaves connection_name unset.
                if (auto id = value_or<std::string>(p, "Id", {}); !id.empty())
                    wired.connection_name = id;
            }
            if (auto address = nm::ip4_lease(call, device->ip4_config).address) {
                wired.ipv4_address = address->substr(0, address->find('/'));
            }
            return std::optional<WiredStatus>{std::move(wired)};
        });
}

std::expected<RadioState, Error> get_radio_state() {
    return nm::with_networkmanager([](ServiceCall& call) -> std::expected<RadioState, Error> {
        const auto manager = call.properties(nm::kManagerPath, nm::kManager);
        // Missing switch properties read as off.
        const bool wifi = value_or<bool>(manager, "WirelessEnabled", false);
        const bool wwan = value_or<bool>(manager, "WwanEnabled", false);
        RadioState radio;
        radio.wifi_enabled = wifi ? 1 : 0;
        radio.mobile_broadband_enabled = wwan ? 1 : 0;
        // Airplane mode is the kernel's, over every radio, not NetworkManager's two switches:
        // Wi-Fi off on a machine without a modem is not airplane mode.
        if (auto airplane = rfkill::airplane_mode(rfkill::machine_paths().class_folder)) {
            radio.airplane_mode = *airplane ? 1 : 0;
        } else {
            radio.airplane_mode = kAirplaneUnknown;
            // When rfkill cannot be read, the state is marked unknown and its message is kept for
            // the page.
            radio.airplane_unread = airplane.error().message;
        }
        for (const nm::Device& device : nm::devices(call)) {
            // The modem and hotspot flags are only ever set to 1 here. Otherwise they keep
            // RadioState's defaults.
            if (device.type == nm::kDeviceModem) radio.modem_available = 1;
        }
        for (const nm::ActiveConnection& active : nm::active_connections(call)) {
            auto profile = nm::profile_by_uuid(call, active.uuid);
            if (profile && profile->is_access_point()) radio.hotspot_active = 1;
        }
        return radio;
    });
}

std::expected<bool, Error> get_wifi() {
    return nm::with_networkmanager(
        [](ServiceCall& call) -> std::expected<bool, Error> { return nm::wireless_enabled(call); });
}

std::expected<Connectivity, Error> get_connectivity() {
    return nm::with_networkmanager([](ServiceCall& call) -> std::expected<Connectivity, Error> {
        const auto state =
            call.property<std::uint32_t>(nm::kManagerPath, nm::kManager, "Connectivity");
        // The service's connectivity states are the page's, from "unknown" to "full".
        return state <= kConnectivityFull ? static_cast<Connectivity>(state) : kConnectivityUnknown;
    });
}

std::expected<std::string, Error> captive_portal_uri() {
    return nm::with_networkmanager([](ServiceCall& call) -> std::expected<std::string, Error> {
        const auto manager = call.properties(nm::kManagerPath, nm::kManager);
        const std::string check = value_or<std::string>(manager, "ConnectivityCheckUri", {});
        // NotFound unless the state is exactly kConnectivityPortal and a check URI is set. A
        // missing Connectivity property reads as 0, which is not the portal state.
        if (value_or<std::uint32_t>(manager, "Connectivity", 0) != kConnectivityPortal ||
            check.empty()) {
            return std::unexpected(Error{ErrorKind::NotFound,
                                         "no captive portal was detected on the current network"});
        }
        // The portal answers the connectivity check with its sign-in page.
        return check;
    });
}

std::expected<DiagnosticsReport, Error> connection_diagnostics() {
    return nm::with_networkmanager(
        [](ServiceCall& call) -> std::expected<DiagnosticsReport, Error> {
            const auto manager = call.properties(nm::kManagerPath, nm::kManager);
            DiagnosticsReport report;
            report.networkmanager_state = state_text(value_or<std::uint32_t>(manager, "State", 0));
            const auto connectivity = value_or<std::uint32_t>(manager, "Connectivity", 0);
            report.connectivity = connectivity <= kConnectivityFull
                                      ? static_cast<Connectivity>(connectivity)
                                      : kConnectivityUnknown;
            const std::string primary = value_or<sdbus::ObjectPath>(manager, "PrimaryConnection",
                                                                    sdbus::ObjectPath(kNoObject));
            std::optional<nm::Device> device;
            // Takes the first device with an active connection, then switches to the one whose
            // active connection is the primary. Example: eth0 active and wlan0 primary gives
            // wlan0. Without a primary connection the first active device stays.
            for (nm::Device& candidate : nm::devices(call)) {
                if (candidate.active_connection == kNoObject) continue;
                if (!device || candidate.active_connection == primary)
                    device = std::move(candidate);
            }
            if (device) {
                report.device = device->interface_name;
                const nm::Ip4Lease lease = nm::ip4_lease(call, device->ip4_config);
                report.address = lease.address;
                report.gateway = lease.gateway;
                report.dns_servers = lease.dns;
            } else {
                report.notes.emplace_back("No network connection is active.");
            }
            if (report.connectivity == kConnectivityPortal) {
                report.notes.emplace_back(
                    "This network requires sign-in before it reaches the internet.");
            }
            for (const nm::ActiveConnection& active : nm::active_connections(call)) {
                auto profile = nm::profile_by_uuid(call, active.uuid);
                // Adds one note per activated VPN connection, named by the active connection's Id.
                if (profile && is_vpn(*profile) && active.state == nm::kActiveActivated) {
                    report.notes.push_back("VPN \"" + active.id +
                                           "\" is active; traffic may leave through it.");
                }
            }
            return report;
        });
}

}  // namespace

// Binds each reader in this file to its slot. The saved-secret slot is filled separately by
// fill_secrets.
void fill_reads(Backend& slots) {
    slots.list_wifi_networks = list_wifi_networks;
    slots.list_wifi_networks_after_strengths = list_wifi_networks_after_strengths;
    slots.list_saved_network_profiles = list_saved_network_profiles;
    slots.connection_profile_settings = connection_profile_settings;
    slots.saved_profile_settings = saved_profile_settings;
    slots.list_hotspot_clients = list_hotspot_clients;
    slots.list_vpn_connections = list_vpn_connections;
    slots.get_wired = get_wired;
    slots.get_radio_state = get_radio_state;
    slots.get_wifi = get_wifi;
    slots.get_connectivity = get_connectivity;
    slots.captive_portal_uri = captive_portal_uri;
    slots.connection_diagnostics = connection_diagnostics;
}

}  // namespace mirn::os_actions::network::system
