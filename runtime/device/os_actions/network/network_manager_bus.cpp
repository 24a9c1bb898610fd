/*
 * Reads NetworkManager's objects over the system bus through a ServiceCall: devices, saved
 * profiles, active connections, access points and IPv4 configuration. Each is copied into a plain
 * struct. Every list passes through paths_of, which caps it at kListLimit entries. A missing
 * property takes a default through value_or rather than failing. Names shown to the person are
 * passed through bounded_text::name_of. Each query makes fresh bus calls, so results reflect the
 * service at the moment of the call. The remaining functions convert NetworkManager's security
 * flags, packed IPv4 addresses and certificate file references.
 */
#include "os_actions/network/network_manager_bus.hpp"

#include <arpa/inet.h>

#include <algorithm>

#include "bounded_text/bounded_text.hpp"

namespace mirn::os_actions::network::nm {
namespace {

using system_bus::Properties;
using system_bus::ServiceCall;
using system_bus::value_or;

// Access point flags of NetworkManager's 802.11 security description.
constexpr std::uint32_t kApPrivacy = 0x1;
// Key-management bits of the WpaFlags and RsnFlags properties: PSK, 802.1X and SAE.
constexpr std::uint32_t kKeyManagementPsk = 0x100;
constexpr std::uint32_t kKeyManagement8021x = 0x200;
constexpr std::uint32_t kKeyManagementSae = 0x400;

// The paths of a list of objects, at most the first kListLimit of them.
std::vector<std::string> paths_of(const std::vector<sdbus::ObjectPath>& objects) {
    // For example, with 300 objects and a kListLimit of 256, only the first 256 paths are kept, in
    // the service's order.
    const std::size_t count = std::min(objects.size(), system_bus::kListLimit);
    return {objects.begin(), objects.begin() + static_cast<std::ptrdiff_t>(count)};
}

// A missing object property becomes kNoObject, so callers compare against that one value instead
// of also checking for an empty string.
std::string object_or_none(const Properties& properties, const std::string& name) {
    return value_or<sdbus::ObjectPath>(properties, name, sdbus::ObjectPath(kNoObject));
}

}  // namespace

// Empty when either the section or the key is absent; callers cannot distinguish that from a
// stored empty string.
std::string Profile::text(const std::string& section, const std::string& key) const {
    const auto found = settings.find(section);
    if (found == settings.end()) return {};
    return value_or<std::string>(found->second, key, {});
}

std::string Profile::ssid() const {
    const auto found = settings.find("802-11-wireless");
    if (found == settings.end()) return {};
    // The SSID is stored as raw bytes and copied unbounded here; any length limit is left to the
    // caller.
    const auto bytes = value_or<std::vector<std::uint8_t>>(found->second, "ssid", {});
    return {bytes.begin(), bytes.end()};
}

std::vector<Device> devices(ServiceCall& call) {
    std::vector<sdbus::ObjectPath> paths;
    call.object(kManagerPath).callMethod("GetDevices").onInterface(kManager).storeResultsTo(paths);
    std::vector<Device> found;
    // One properties call for each device, so the cost grows with the device count.
    for (const std::string& path : paths_of(paths)) {
        const Properties p = call.properties(path, kDevice);
        Device device;
        device.path = path;
        device.type = value_or<std::uint32_t>(p, "DeviceType", 0);
        device.state = value_or<std::uint32_t>(p, "State", 0);
        device.interface_name = bounded_text::name_of(value_or<std::string>(p, "Interface", {}));
        device.active_connection = object_or_none(p, "ActiveConnection");
        device.ip4_config = object_or_none(p, "Ip4Config");
        found.push_back(std::move(device));
    }
    return found;
}

std::optional<Device> first_device_of_type(ServiceCall& call, std::uint32_t type) {
    for (Device& device : devices(call)) {
        // Returns the first match in the order the service listed its devices.
        if (device.type == type) return std::move(device);
    }
    return std::nullopt;
}

std::vector<Profile> profiles(ServiceCall& call) {
    std::vector<sdbus::ObjectPath> paths;
    call.object(kSettingsPath)
        .callMethod("ListConnections")
        .onInterface(kSettings)
        .storeResultsTo(paths);
    std::vector<Profile> found;
    for (const std::string& path : paths_of(paths)) {
        Profile profile;
        profile.path = path;
        // Each profile costs one GetSettings call, and its settings are stored whole, by section.
        call.object(path)
            .callMethod("GetSettings")
            .onInterface(kConnection)
            .storeResultsTo(profile.settings);
        found.push_back(std::move(profile));
    }
    return found;
}

std::optional<Profile> profile_by_uuid(ServiceCall& call, const std::string& uuid) {
    for (Profile& profile : profiles(call)) {
        // Fetches every profile's settings even when the first one matches.
        if (profile.uuid() == uuid) return std::move(profile);
    }
    return std::nullopt;
}

std::vector<ActiveConnection> active_connections(ServiceCall& call) {
    const auto paths =
        call.property<std::vector<sdbus::ObjectPath>>(kManagerPath, kManager, "ActiveConnections");
    std::vector<ActiveConnection> found;
    for (const std::string& path : paths_of(paths)) {
        const Properties p = call.properties(path, kActive);
        ActiveConnection active;
        active.path = path;
        active.profile = object_or_none(p, "Connection");
        active.uuid = value_or<std::string>(p, "Uuid", {});
        active.id = bounded_text::name_of(value_or<std::string>(p, "Id", {}));
        active.specific_object = object_or_none(p, "SpecificObject");
        active.state = value_or<std::uint32_t>(p, "State", 0);
        active.devices = paths_of(value_or<std::vector<sdbus::ObjectPath>>(p, "Devices", {}));
        found.push_back(std::move(active));
    }
    return found;
}

std::vector<AccessPoint> access_points(ServiceCall& call, std::vector<std::string>* in_use) {
    std::vector<AccessPoint> found;
    for (const Device& device : devices(call)) {
        if (device.type != kDeviceWifi) continue;
        const Properties wireless = call.properties(device.path, kWireless);
        // A network is in use once joined, not while the join is still under way.
        if (in_use != nullptr && device.state == kDeviceActivated) {
            const std::string current = object_or_none(wireless, "ActiveAccessPoint");
            if (current != kNoObject) in_use->push_back(current);
        }
        for (const std::string& path :
             paths_of(value_or<std::vector<sdbus::ObjectPath>>(wireless, "AccessPoints", {}))) {
            const Properties p = call.properties(path, kAccessPoint);
            const auto ssid = value_or<std::vector<std::uint8_t>>(p, "Ssid", {});
            // A hidden network has no name to show or join by.
            if (ssid.empty()) continue;
            AccessPoint ap;
            ap.path = path;
            ap.device = device.path;
            ap.whole_ssid.assign(ssid.begin(), ssid.end());
            // whole_ssid keeps the full bytes for joining, while ssid is the bounded form used for
            // display and matching.
            ap.ssid = bounded_text::name_of(ap.whole_ssid);
            ap.strength = value_or<std::uint8_t>(p, "Strength", 0);
            ap.frequency_mhz = value_or<std::uint32_t>(p, "Frequency", 0);
            ap.security = security_of(value_or<std::uint32_t>(p, "Flags", 0),
                                      value_or<std::uint32_t>(p, "WpaFlags", 0),
                                      value_or<std::uint32_t>(p, "RsnFlags", 0));
            found.push_back(std::move(ap));
        }
    }
    if (in_use != nullptr) {
        // Older services name the access point in use only on the active connection.
        for (const ActiveConnection& active : active_connections(call)) {
            // Adds an active connection's access point too, once activated. The same path may
            // therefore appear twice in in_use.
            if (active.specific_object != kNoObject && active.state == kActiveActivated) {
                in_use->push_back(active.specific_object);
            }
        }
    }
    return found;
}

std::optional<AccessPoint> strongest_access_point(ServiceCall& call, const std::string& ssid) {
    // Compares bounded forms on both sides, since AccessPoint::ssid is bounded. The strict > keeps
    // the first one found when strengths tie.
    const std::string shown = bounded_text::name_of(ssid);
    std::optional<AccessPoint> best;
    for (AccessPoint& ap : access_points(call)) {
        if (ap.ssid == shown && (!best || ap.strength > best->strength)) best = std::move(ap);
    }
    return best;
}

bool wireless_enabled(ServiceCall& call) {
    return call.property<bool>(kManagerPath, kManager, "WirelessEnabled");
}

Ip4Lease ip4_lease(ServiceCall& call, const std::string& config_path) {
    Ip4Lease lease;
    // An empty or "/" path means no configuration, and the lease is returned empty without a bus
    // call.
    if (config_path.empty() || config_path == kNoObject) return lease;
    const Properties p = call.properties(config_path, kIp4Config);
    using Entries = std::vector<std::map<std::string, sdbus::Variant>>;
    for (const auto& entry : value_or<Entries>(p, "AddressData", {})) {
        const std::string address = value_or<std::string>(entry, "address", {});
        if (address.empty()) continue;
        lease.address =
            address + "/" + std::to_string(value_or<std::uint32_t>(entry, "prefix", 32));
        break;
    }
    if (auto gateway = value_or<std::string>(p, "Gateway", {}); !gateway.empty()) {
        lease.gateway = gateway;
    }
    for (const auto& entry : value_or<Entries>(p, "NameserverData", {})) {
        if (auto address = value_or<std::string>(entry, "address", {}); !address.empty()) {
            lease.dns.push_back(address);
        }
    }
    // The packed Nameservers list is read only when NameserverData produced no entries.
    if (lease.dns.empty()) {
        for (std::uint32_t packed : value_or<std::vector<std::uint32_t>>(p, "Nameservers", {})) {
            lease.dns.push_back(unpacked_ipv4(packed));
        }
    }
    return lease;
}

std::uint8_t security_of(std::uint32_t flags, std::uint32_t wpa_flags, std::uint32_t rsn_flags) {
    // WPA and RSN flags are combined, so a key type named in either one counts.
    const std::uint32_t key_management = wpa_flags | rsn_flags;
    if ((key_management & kKeyManagement8021x) != 0) return security_enterprise;
    // An access point offering both SAE and PSK (a mixed WPA2/WPA3 network) is classed as PSK.
    // Only SAE without PSK counts as SAE, and any 802.1X bit makes it enterprise first.
    if ((key_management & kKeyManagementSae) != 0 && (key_management & kKeyManagementPsk) == 0) {
        return security_sae;
    }
    if ((key_management & kKeyManagementPsk) != 0) return security_wpa_psk;
    // Privacy without WPA is the old WEP: still a network that needs its key, of its own form.
    if ((flags & kApPrivacy) != 0) return security_wep;
    return security_open;
}

std::optional<std::uint32_t> packed_ipv4(const std::string& text) {
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
    // s_addr is in network byte order, which is the form NetworkManager's packed address lists
    // use.
    return address.s_addr;
}

std::string unpacked_ipv4(std::uint32_t packed) {
    in_addr address{};
    address.s_addr = packed;
    char text[INET_ADDRSTRLEN] = {};
    // Returns an empty string if conversion fails.
    if (::inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) return {};
    return text;
}

std::vector<std::uint8_t> file_reference(const std::string& path) {
    const std::string reference = "file://" + path;
    std::vector<std::uint8_t> bytes(reference.begin(), reference.end());
    bytes.push_back(0);
    return bytes;
}

}  // namespace mirn::os_actions::network::nm
