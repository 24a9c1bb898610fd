#pragma once

// The device's network state read in one batch, and the changes the pane applies one at a time.
// Both run off the UI thread.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "os_actions/dispatcher.hpp"
#include "os_actions/modem/modem.hpp"
#include "os_actions/network/network.hpp"
#include "panes/kit/service_changes.hpp"
#include "panes/network/network_backends.hpp"

namespace settings::panes::network {

inline constexpr std::uint8_t kWifiUnknown = 2;
inline constexpr os_net::Connectivity kNoConnectivityReading = 255;

struct NetworkStatus {
    // The parts this reading took (reading_part); the rest of it says nothing.
    ReadingParts parts = kWholeReading;
    std::expected<std::vector<os_net::WifiNetwork>, std::string> networks;
    // Read by the first query only.
    std::optional<std::vector<mirn::os_actions::modem::MobileSim>> sims;
    std::vector<os_net::SavedProfile> profiles;
    // Set when the saved profiles could not be listed (the list above is then empty).
    bool profiles_unreadable = false;
    std::vector<os_net::HotspotClient> hotspot_clients;
    std::expected<std::vector<VpnConnection>, std::string> vpn;
    std::optional<os_net::WiredStatus> wired;
    // Set when the wired port could not be read: `wired` is then absent for that reason, not
    // because the device has no port.
    bool wired_unreadable = false;
    std::map<std::string, os_net::ProfileSettings> profile_settings;
    os_net::RadioState radio;
    // Set when the radios could not be read: `radio` then says nothing.
    bool radio_unreadable = false;
    std::uint8_t wifi_enabled = kWifiUnknown;
    // Set when Wi-Fi power was asked and could not be read (it then reads as on).
    bool wifi_unreadable = false;
    os_net::Connectivity connectivity = os_net::kConnectivityUnknown;
    // Set when the service was not there or did not answer, and nothing was read for it.
    std::optional<std::string> service_failure;
};

// Reads the `parts` asked (reading_part), everything by default; a failed reading falls back as
// the record says and stops nothing, except that NetworkManager missing or not answering ends
// the reading at its first call, with nothing of it read. Wi-Fi power reads as on when it
// fails. `first` also reads the SIMs.
NetworkStatus network_status_snapshot(const WifiScanner& scanner, const VpnLister& lister,
                                      bool first, ReadingParts parts = kWholeReading);
// The same, where a change of strengths alone (reading_part::kStrengths without kWifiList) reads
// only the `access_points` named, through `strengths` when there is one.
NetworkStatus network_status_snapshot(const WifiScanner& scanner, const StrengthReader& strengths,
                                      const std::vector<std::string>& access_points,
                                      const VpnLister& lister, bool first, ReadingParts parts);

// The settings of each saved profile that reads, by UUID.
std::map<std::string, os_net::ProfileSettings> profile_settings_map(
    const std::vector<os_net::SavedProfile>& profiles);

namespace change {

inline constexpr std::uint8_t kAirplane = 0;
inline constexpr std::uint8_t kHotspot = 1;
inline constexpr std::uint8_t kMobile = 2;

struct SetWifi {
    bool enabled = false;
};
struct SetWired {
    bool enabled = false;
};
struct SetRadio {
    bool enabled = false;
    std::uint8_t radio = kAirplane;
};
struct SetVpn {
    std::string name;
    bool active = false;
};
struct SetAutoconnect {
    std::string profile;
    std::string label;
    bool enabled = false;
};
struct Forget {
    std::string profile;
    std::string label;
};
struct ConfigureHotspot {
    os_net::HotspotConfiguration configuration;
};
struct ConfigureIpv4 {
    std::string profile;
    std::string label;
    os_net::Ipv4Settings settings;
};
struct PatchPolicy {
    std::string profile;
    std::string label;
    os_net::ConnectionPolicyPatch patch;
};

}  // namespace change

using NetworkChange =
    std::variant<change::SetWifi, change::SetWired, change::SetRadio, change::SetVpn,
                 change::SetAutoconnect, change::Forget, change::ConfigureHotspot,
                 change::ConfigureIpv4, change::PatchPolicy>;

// "airplane", "hotspot" or "mobile".
std::string_view radio_name(std::uint8_t radio);

struct ChangeOutcome {
    NetworkChange change;
    // Empty on success, else the failure text.
    std::optional<std::string> failure;
    // The task applying the change stopped before it could tell; `failure` says why.
    bool stopped = false;
};

// Makes exactly the one call the change stands for.
ChangeOutcome network_apply_change(NetworkChange change, mirn::os_actions::Dispatcher& dispatcher);

}  // namespace settings::panes::network
