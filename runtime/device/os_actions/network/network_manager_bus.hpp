#pragma once

// For the implementation files of os_actions only: NetworkManager's objects as this program
// reads them. Every function runs inside one operation's ServiceCall and may throw the
// sdbus::Error that with_service turns into a failure naming the service.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os_actions/network/network.hpp"
#include "os_actions/system_bus.hpp"

namespace mirn::os_actions::network::nm {

inline constexpr const char* kService = "org.freedesktop.NetworkManager";
inline constexpr const char* kTitle = "NetworkManager";
inline constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
inline constexpr const char* kManager = "org.freedesktop.NetworkManager";
inline constexpr const char* kSettings = "org.freedesktop.NetworkManager.Settings";
inline constexpr const char* kConnection = "org.freedesktop.NetworkManager.Settings.Connection";
inline constexpr const char* kActive = "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kWireless = "org.freedesktop.NetworkManager.Device.Wireless";
inline constexpr const char* kAccessPoint = "org.freedesktop.NetworkManager.AccessPoint";
inline constexpr const char* kIp4Config = "org.freedesktop.NetworkManager.IP4Config";
inline constexpr const char* kNoObject = "/";

inline constexpr std::uint32_t kDeviceEthernet = 1;
inline constexpr std::uint32_t kDeviceWifi = 2;
inline constexpr std::uint32_t kDeviceModem = 8;
inline constexpr std::uint32_t kDeviceActivated = 100;
inline constexpr std::uint32_t kActiveActivating = 1;
inline constexpr std::uint32_t kActiveActivated = 2;

// Runs `fn(ServiceCall&)` against NetworkManager (see system_bus::with_service).
template <class F>
auto with_networkmanager(F&& fn) {
    return system_bus::with_service(kService, kTitle, std::forward<F>(fn));
}

// A connection profile's settings, as GetSettings answers them (never with secrets).
using Settings = std::map<std::string, std::map<std::string, sdbus::Variant>>;

struct Device {
    std::string path;
    std::uint32_t type = 0;
    std::uint32_t state = 0;
    std::string interface_name;
    std::string active_connection;  // "/" when none
    std::string ip4_config;         // "/" when none
};

struct Profile {
    std::string path;
    Settings settings;

    std::string text(const std::string& section, const std::string& key) const;
    std::string id() const { return text("connection", "id"); }
    std::string uuid() const { return text("connection", "uuid"); }
    std::string type() const { return text("connection", "type"); }
    // The Wi-Fi network name of a wireless profile, else empty.
    std::string ssid() const;
    bool is_access_point() const { return text("802-11-wireless", "mode") == "ap"; }
};

struct ActiveConnection {
    std::string path;
    std::string profile;  // the Settings.Connection object
    std::string uuid;
    std::string id;
    std::string specific_object;
    std::uint32_t state = 0;
    std::vector<std::string> devices;
};

struct AccessPoint {
    std::string path;
    std::string device;
    // The network's name as it is shown and asked for (bounded), and whole, as a connection
    // request gives it back to the service.
    std::string ssid;
    std::string whole_ssid;
    std::uint8_t strength = 0;
    std::uint32_t frequency_mhz = 0;
    std::uint8_t security = security_open;
};

std::vector<Device> devices(system_bus::ServiceCall& call);
std::optional<Device> first_device_of_type(system_bus::ServiceCall& call, std::uint32_t type);
std::vector<Profile> profiles(system_bus::ServiceCall& call);
std::optional<Profile> profile_by_uuid(system_bus::ServiceCall& call, const std::string& uuid);
std::vector<ActiveConnection> active_connections(system_bus::ServiceCall& call);
// Every access point the Wi-Fi devices see, with the ones in use marked by `in_use`.
std::vector<AccessPoint> access_points(system_bus::ServiceCall& call,
                                       std::vector<std::string>* in_use = nullptr);
// The strongest access point of the network `ssid` (its name as shown, or whole), if any device
// sees it.
std::optional<AccessPoint> strongest_access_point(system_bus::ServiceCall& call,
                                                  const std::string& ssid);
bool wireless_enabled(system_bus::ServiceCall& call);

// The first IPv4 address ("address/prefix"), the gateway and the DNS servers of a device's
// current IPv4 configuration.
struct Ip4Lease {
    std::optional<std::string> address;
    std::optional<std::string> gateway;
    std::vector<std::string> dns;
};
Ip4Lease ip4_lease(system_bus::ServiceCall& call, const std::string& config_path);

// The secret `key` ("psk", "wep-key0") of a saved Wi-Fi profile's security as the service
// gives it, read straight from the answer into a secret; none when it keeps none.
std::optional<mirn::secret::SecretString> stored_wifi_secret(system_bus::ServiceCall& call,
                                                             const std::string& profile,
                                                             const std::string& key);

// Security of an access point from its privacy and WPA/RSN flags.
std::uint8_t security_of(std::uint32_t flags, std::uint32_t wpa_flags, std::uint32_t rsn_flags);

// IPv4 addresses as NetworkManager's "dns" lists carry them: in network byte order.
std::optional<std::uint32_t> packed_ipv4(const std::string& text);
std::string unpacked_ipv4(std::uint32_t packed);

// The "file://" path bytes NetworkManager takes for certificate and key files.
std::vector<std::uint8_t> file_reference(const std::string& path);

}  // namespace mirn::os_actions::network::nm
