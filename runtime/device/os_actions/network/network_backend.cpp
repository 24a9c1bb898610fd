#include "os_actions/device_backend.hpp"
#include "os_actions/network/network.hpp"
#include "os_actions/network/network_manager.hpp"
#include "os_actions/network/network_simulated.hpp"

// Every network operation goes to the backend chosen for the process: NetworkManager on the
// system bus, or the simulated device when one was asked for.
namespace mirn::os_actions::network {

std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks() {
    if (simulated_device()) return simulated::list_wifi_networks();
    return system::list_wifi_networks();
}

std::expected<std::vector<SavedProfile>, Error> list_saved_network_profiles() {
    if (simulated_device()) return simulated::list_saved_network_profiles();
    return system::list_saved_network_profiles();
}

std::expected<ProfileSettings, Error> connection_profile_settings(const std::string& uuid) {
    if (simulated_device()) return simulated::connection_profile_settings(uuid);
    return system::connection_profile_settings(uuid);
}

std::expected<SavedWifiSecret, Error> saved_wifi_secret(const std::string& uuid) {
    if (simulated_device()) return simulated::saved_wifi_secret(uuid);
    return system::saved_wifi_secret(uuid);
}

std::expected<std::vector<HotspotClient>, Error> list_hotspot_clients() {
    if (simulated_device()) return simulated::list_hotspot_clients();
    return system::list_hotspot_clients();
}

std::expected<std::vector<VpnConnection>, Error> list_vpn_connections() {
    if (simulated_device()) return simulated::list_vpn_connections();
    return system::list_vpn_connections();
}

std::expected<std::optional<WiredStatus>, Error> get_wired() {
    if (simulated_device()) return simulated::get_wired();
    return system::get_wired();
}

std::expected<RadioState, Error> get_radio_state() {
    if (simulated_device()) return simulated::get_radio_state();
    return system::get_radio_state();
}

std::expected<bool, Error> get_wifi() {
    if (simulated_device()) return simulated::get_wifi();
    return system::get_wifi();
}

std::expected<Connectivity, Error> get_connectivity() {
    if (simulated_device()) return simulated::get_connectivity();
    return system::get_connectivity();
}

std::expected<void, Error> set_wifi(bool enabled) {
    if (simulated_device()) return simulated::set_wifi(enabled);
    return system::set_wifi(enabled);
}

std::expected<void, Error> set_wired(bool enabled) {
    if (simulated_device()) return simulated::set_wired(enabled);
    return system::set_wired(enabled);
}

std::expected<void, Error> set_airplane_mode(bool enabled) {
    if (simulated_device()) return simulated::set_airplane_mode(enabled);
    return system::set_airplane_mode(enabled);
}

std::expected<void, Error> set_hotspot(bool enabled) {
    if (simulated_device()) return simulated::set_hotspot(enabled);
    return system::set_hotspot(enabled);
}

std::expected<void, Error> set_mobile_broadband(bool enabled) {
    if (simulated_device()) return simulated::set_mobile_broadband(enabled);
    return system::set_mobile_broadband(enabled);
}

std::expected<void, Error> set_vpn_connection(const std::string& name, bool enabled) {
    if (simulated_device()) return simulated::set_vpn_connection(name, enabled);
    return system::set_vpn_connection(name, enabled);
}

std::expected<void, Error> connect_wifi(
    const std::string& ssid, const std::optional<mirn::secret::SecretString>& passphrase) {
    if (simulated_device()) return simulated::connect_wifi(ssid, passphrase);
    return system::connect_wifi(ssid, passphrase);
}

std::expected<void, Error> configure_ipv4(const std::string& uuid, const Ipv4Settings& settings) {
    if (simulated_device()) return simulated::configure_ipv4(uuid, settings);
    return system::configure_ipv4(uuid, settings);
}

std::expected<void, Error> configure_connection_policy_patch(const std::string& uuid,
                                                             const ConnectionPolicyPatch& patch) {
    if (simulated_device()) return simulated::configure_connection_policy_patch(uuid, patch);
    return system::configure_connection_policy_patch(uuid, patch);
}

std::expected<void, Error> set_network_autoconnect(const std::string& uuid, bool enabled) {
    if (simulated_device()) return simulated::set_network_autoconnect(uuid, enabled);
    return system::set_network_autoconnect(uuid, enabled);
}

std::expected<void, Error> forget_network_profile(const std::string& uuid) {
    if (simulated_device()) return simulated::forget_network_profile(uuid);
    return system::forget_network_profile(uuid);
}

std::expected<void, Error> configure_hotspot(const HotspotConfiguration& configuration) {
    if (simulated_device()) return simulated::configure_hotspot(configuration);
    return system::configure_hotspot(configuration);
}

std::expected<std::string, Error> captive_portal_uri() {
    if (simulated_device()) return simulated::captive_portal_uri();
    return system::captive_portal_uri();
}

std::expected<DiagnosticsReport, Error> connection_diagnostics() {
    if (simulated_device()) return simulated::connection_diagnostics();
    return system::connection_diagnostics();
}

std::expected<void, Error> create_mobile_profile(const std::string& name, const std::string& apn) {
    if (simulated_device()) return simulated::create_mobile_profile(name, apn);
    return system::create_mobile_profile(name, apn);
}

std::expected<void, Error> connect_enterprise_wifi(const EnterpriseWifiConfiguration& configuration,
                                                   const mirn::secret::SecretString& password) {
    if (simulated_device()) return simulated::connect_enterprise_wifi(configuration, password);
    return system::connect_enterprise_wifi(configuration, password);
}

}  // namespace mirn::os_actions::network
