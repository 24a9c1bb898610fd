#pragma once

// For the implementation files of os_actions only: the network operations on the simulated device
// document, used when MIRN_DEVICE_STATE names one (tests, benchmarks, the demo).

#include "os_actions/network/network.hpp"

namespace mirn::os_actions::network::simulated {

std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks();
std::expected<std::vector<SavedProfile>, Error> list_saved_network_profiles();
std::expected<ProfileSettings, Error> connection_profile_settings(const std::string& uuid);
std::expected<SavedWifiSecret, Error> saved_wifi_secret(const std::string& uuid);
std::expected<std::vector<HotspotClient>, Error> list_hotspot_clients();
std::expected<std::vector<VpnConnection>, Error> list_vpn_connections();
std::expected<std::optional<WiredStatus>, Error> get_wired();
std::expected<RadioState, Error> get_radio_state();
std::expected<bool, Error> get_wifi();
std::expected<Connectivity, Error> get_connectivity();

std::expected<void, Error> set_wifi(bool enabled);
std::expected<void, Error> set_wired(bool enabled);
std::expected<void, Error> set_airplane_mode(bool enabled);
std::expected<void, Error> set_hotspot(bool enabled);
std::expected<void, Error> set_mobile_broadband(bool enabled);
std::expected<void, Error> set_vpn_connection(const std::string& name, bool enabled);
std::expected<void, Error> connect_wifi(
    const std::string& ssid, const std::optional<mirn::secret::SecretString>& passphrase);

std::expected<void, Error> configure_ipv4(const std::string& uuid, const Ipv4Settings& settings);
std::expected<void, Error> configure_connection_policy_patch(const std::string& uuid,
                                                             const ConnectionPolicyPatch& patch);
std::expected<void, Error> set_network_autoconnect(const std::string& uuid, bool enabled);
std::expected<void, Error> forget_network_profile(const std::string& uuid);
std::expected<void, Error> configure_hotspot(const HotspotConfiguration& configuration);

std::expected<std::string, Error> captive_portal_uri();
std::expected<DiagnosticsReport, Error> connection_diagnostics();
std::expected<void, Error> create_mobile_profile(const std::string& name, const std::string& apn);
std::expected<void, Error> connect_enterprise_wifi(const EnterpriseWifiConfiguration& configuration,
                                                   const mirn::secret::SecretString& password);

}  // namespace mirn::os_actions::network::simulated
