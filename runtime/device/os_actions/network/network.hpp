#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "os_actions/error.hpp"
#include "secret/secret_string.hpp"

namespace mirn::os_actions::system_bus {
class KeptConversation;
}

// Networking of the device: Wi-Fi, the wired port, saved connection profiles with their IP and
// policy settings, the hotspot, VPN connections, airplane mode, mobile broadband, the captive
// portal and connection diagnostics.
namespace mirn::os_actions::network {

// Security of a Wi-Fi network.
enum WifiSecurity : std::uint8_t {
    security_open = 0,
    security_wpa_psk = 1,
    security_sae = 2,  // WPA3 personal
    security_enterprise = 3,
    // The old WEP: a key of its own form, no WPA handshake.
    security_wep = 4,
};

struct WifiNetwork {
    std::string ssid;
    bool secured = false;
    bool connected = false;
    std::uint8_t security = security_open;
    // 0 to 3, from the signal strength.
    std::uint8_t signal = 0;
    std::uint8_t strength_percent = 0;
    std::uint32_t frequency_mhz = 0;
    bool operator==(const WifiNetwork&) const = default;
};

struct SavedProfile {
    std::string name;
    std::string uuid;
    // "802-11-wireless", "802-3-ethernet", "gsm", "vpn" ...
    std::string connection_type;
    bool autoconnect = false;
    // The network a Wi-Fi profile joins, whatever the profile is called; empty for other kinds.
    std::string ssid = {};
    // The profile this device's own hotspot runs on (an access point of its own), not a network
    // it joins.
    bool hotspot = false;
    bool operator==(const SavedProfile&) const = default;
};

struct Ipv4Settings {
    bool automatic = true;
    // "address/prefix" each.
    std::vector<std::string> addresses;
    std::optional<std::string> gateway;
    std::vector<std::string> dns_servers;
    bool operator==(const Ipv4Settings&) const = default;
};

// What a profile says about its proxy.
struct ProxyUnreadable {
    bool operator==(const ProxyUnreadable&) const = default;
};
struct NoProxy {
    bool operator==(const NoProxy&) const = default;
};
struct ProxyUrl {
    std::string url;
    bool operator==(const ProxyUrl&) const = default;
};
using ProxySetting = std::variant<ProxyUnreadable, NoProxy, ProxyUrl>;

enum Metered : std::uint8_t { metered_automatic = 0, metered_yes = 1, metered_no = 2 };
enum MacPolicy : std::uint8_t { mac_permanent = 0, mac_random = 1, mac_stable = 2 };

struct ProfileSettings {
    // Absent when the profile's IPv4 method is neither automatic nor manual.
    std::optional<Ipv4Settings> ipv4;
    ProxySetting proxy = NoProxy{};
    std::uint8_t metered = metered_automatic;
    std::uint8_t mac_policy = mac_stable;
    bool operator==(const ProfileSettings&) const = default;
};

// Each part is left as it is when absent.
struct ConnectionPolicyPatch {
    std::optional<std::uint8_t> metered{};
    std::optional<std::uint8_t> mac_policy{};
    // Present: the new proxy URL, or none to remove the proxy.
    std::optional<std::optional<std::string>> proxy{};
};

struct HotspotClient {
    std::string name;
    std::string mac_address;
    std::optional<std::string> ip_address;
    std::optional<std::int16_t> signal_dbm;
    bool operator==(const HotspotClient&) const = default;
};

struct VpnConnection {
    std::string name;
    // "wireguard", "openvpn" ...
    std::string vpn_type;
    std::string gateway;
    bool active = false;
};

struct WiredStatus {
    std::optional<std::string> interface_name;
    std::optional<std::string> connection_name;
    std::optional<std::string> ipv4_address;
    // The port is switched on and carries a connection.
    bool enabled = false;
    bool operator==(const WiredStatus&) const = default;
};

inline constexpr std::uint8_t kAirplaneUnknown = 2;

// One byte per flag, 0 or 1, in this order; airplane mode has a state of its own (every radio
// blocked), which is kAirplaneUnknown when it cannot be told.
struct RadioState {
    std::uint8_t airplane_mode = 0;
    std::uint8_t wifi_enabled = 0;
    std::uint8_t bluetooth_enabled = 0;
    std::uint8_t modem_available = 0;
    std::uint8_t mobile_broadband_enabled = 0;
    std::uint8_t hotspot_active = 0;
    // Why airplane mode cannot be told, when it cannot.
    std::optional<std::string> airplane_unread;
};

// 0 not checked, 1 offline, 2 sign-in required, 3 limited, 4 connected to the internet.
using Connectivity = std::uint8_t;
inline constexpr Connectivity kConnectivityUnknown = 0;
inline constexpr Connectivity kConnectivityNone = 1;
inline constexpr Connectivity kConnectivityPortal = 2;
inline constexpr Connectivity kConnectivityLimited = 3;
inline constexpr Connectivity kConnectivityFull = 4;

struct DiagnosticsReport {
    // "connected (global)", "connected (site only)", "connecting", "disconnected", "asleep".
    std::string networkmanager_state;
    Connectivity connectivity = kConnectivityUnknown;
    std::optional<std::string> device;
    std::optional<std::string> address;
    std::optional<std::string> gateway;
    std::vector<std::string> dns_servers;
    std::vector<std::string> notes;
    bool operator==(const DiagnosticsReport&) const = default;
};

// Hotspot band: 0 automatic, 1 2.4 GHz, 2 5 GHz.
struct HotspotConfiguration {
    std::string ssid;
    mirn::secret::SecretString password;
    std::uint8_t band = 0;

    // The name is 1 to 32 bytes; the password 8 to 63 printable ASCII characters; the band 0 to 2.
    std::expected<void, Error> validate() const;
    // The text other devices scan to join: "WIFI:T:WPA;S:<ssid>;P:<password>;;" with the
    // special characters escaped. It holds the password.
    std::expected<mirn::secret::SecretString, Error> qr_payload() const;
};

enum class EapMethod : std::uint8_t { Peap, Ttls, Tls };

struct EnterpriseWifiConfiguration {
    std::string profile_name;
    std::string ssid;
    std::string identity;
    std::optional<std::string> anonymous_identity;
    std::string ca_certificate;
    EapMethod method = EapMethod::Peap;
    // "mschapv2", "pap", "chap" ...
    std::optional<std::string> phase2;
    std::optional<std::string> client_certificate;
    std::optional<std::string> private_key;
};

// A saved Wi-Fi profile's own password, as the service keeps it, with the network it joins: what
// is sealed when the person shares the profile with their other devices.
struct SavedWifiSecret {
    std::string name;  // the profile's name, bounded as it is shown
    std::string ssid;  // whole
    std::uint8_t security = security_wpa_psk;  // security_wpa_psk or security_sae
    mirn::secret::SecretString passphrase;
};

// A page's own connection to the network service, for the readings it repeats for as long as it
// is open (signal strengths, every few seconds): one connection for all of them, where each
// reading opened one of its own. Opened at its first reading; shared by the page's jobs, which
// take turns on it.
class PageConnection {
  public:
    PageConnection();
    ~PageConnection();
    PageConnection(const PageConnection&) = delete;
    PageConnection& operator=(const PageConnection&) = delete;

    system_bus::KeptConversation& conversation() { return *conversation_; }

  private:
    std::unique_ptr<system_bus::KeptConversation> conversation_;
};

std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks();
// The networks in range again after the service announced new signal strengths for the access
// points named (its object paths): only their strengths are read, the rest is the last listing's.
// Without a listing to start from, or for an access point it did not hold, the whole list is read.
// Both are read on the page's connection.
std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks_after_strengths(
    const std::vector<std::string>& access_points, PageConnection& connection);
std::expected<std::vector<SavedProfile>, Error> list_saved_network_profiles();
std::expected<ProfileSettings, Error> connection_profile_settings(const std::string& uuid);
// The settings of every saved profile, by UUID, read in one pass: asking for them profile by
// profile lists the profiles again for each one.
std::expected<std::map<std::string, ProfileSettings>, Error> saved_profile_settings();
// Only a WPA or WPA3 personal profile whose password the service holds has one to give.
std::expected<SavedWifiSecret, Error> saved_wifi_secret(const std::string& uuid);
std::expected<std::vector<HotspotClient>, Error> list_hotspot_clients();
std::expected<std::vector<VpnConnection>, Error> list_vpn_connections();
// None when the device has no wired port.
std::expected<std::optional<WiredStatus>, Error> get_wired();
std::expected<RadioState, Error> get_radio_state();
std::expected<bool, Error> get_wifi();
std::expected<Connectivity, Error> get_connectivity();

std::expected<void, Error> set_wifi(bool enabled);
std::expected<void, Error> set_wired(bool enabled);
// Blocks every radio (Wi-Fi, mobile broadband, Bluetooth ...) at once, or unblocks them all.
std::expected<void, Error> set_airplane_mode(bool enabled);
std::expected<void, Error> set_hotspot(bool enabled);
std::expected<void, Error> set_mobile_broadband(bool enabled);
std::expected<void, Error> set_vpn_connection(const std::string& name, bool enabled);
// What a join or an enterprise setup would be refused for before the service is asked, in the
// words the backends refuse with: a form checks first, and keeps what was typed. A password is
// refused only where NetworkManager itself refuses it for the network's security.
std::expected<void, Error> check_wifi_passphrase(const std::string& ssid, std::uint8_t security,
                                                 const mirn::secret::SecretString& passphrase);
std::expected<void, Error> check_enterprise_wifi(const EnterpriseWifiConfiguration& configuration,
                                                 const mirn::secret::SecretString& password);
// Joins a visible network; a secured one needs the passphrase unless a saved profile holds it.
std::expected<void, Error> connect_wifi(
    const std::string& ssid, const std::optional<mirn::secret::SecretString>& passphrase);

std::expected<void, Error> configure_ipv4(const std::string& uuid, const Ipv4Settings& settings);
std::expected<void, Error> configure_connection_policy_patch(const std::string& uuid,
                                                             const ConnectionPolicyPatch& patch);
std::expected<void, Error> set_network_autoconnect(const std::string& uuid, bool enabled);
std::expected<void, Error> forget_network_profile(const std::string& uuid);
// Validates, saves the configuration (never the password itself) and starts the hotspot.
std::expected<void, Error> configure_hotspot(const HotspotConfiguration& configuration);

std::expected<std::string, Error> captive_portal_uri();
std::expected<DiagnosticsReport, Error> connection_diagnostics();
std::expected<void, Error> create_mobile_profile(const std::string& name, const std::string& apn);
std::expected<void, Error> connect_enterprise_wifi(const EnterpriseWifiConfiguration& configuration,
                                                   const mirn::secret::SecretString& password);

}  // namespace mirn::os_actions::network
