/*
 * Gives every public network operation its body by forwarding to one slot of the backend table.
 * backend() passes backend_of three simulated fill functions and three NetworkManager fill
 * functions. Each free function then calls the same-named slot of the table for Device::chosen,
 * passing its arguments through unchanged. PageConnection is defined here. It creates its
 * KeptConversation with NetworkManager's service name and title when it is constructed, and
 * releases it when it is destroyed.
 */
#include "os_actions/network/network_backend.hpp"

#include "os_actions/device_backend.hpp"
#include "os_actions/network/network_manager.hpp"
#include "os_actions/network/network_manager_bus.hpp"
#include "os_actions/network/network_simulated.hpp"

// Every network operation goes to the backend chosen for the process: NetworkManager on the
// system bus, or the simulated device when one was asked for.
namespace mirn::os_actions::network {

// The first braced list holds the simulated device's fill functions and the second holds the
// system bus ones, in the order backend_of receives them.
const Backend& backend(Device device) {
    return backend_of<Backend>(
        device, {simulated::fill_wifi, simulated::fill_profiles, simulated::fill_links},
        {system::fill_reads, system::fill_changes, system::fill_secrets});
}

// Like every forwarder below, this calls backend() with its default device, so the table is looked
// up again on each call.
std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks() {
    return backend().list_wifi_networks();
}

// The conversation always names NetworkManager's service. The constructor does not consult
// backend(), even when the simulated device is chosen.
PageConnection::PageConnection()
    : conversation_(std::make_unique<system_bus::KeptConversation>(nm::kService, nm::kTitle)) {}

// Defined here rather than in the header because destroying the unique_ptr needs KeptConversation
// complete, and the header only forward-declares it.
PageConnection::~PageConnection() = default;

std::expected<std::vector<WifiNetwork>, Error> list_wifi_networks_after_strengths(
    const std::vector<std::string>& access_points, PageConnection& connection) {
    // The page's connection is handed through, so repeated readings can reuse one conversation
    // instead of each opening its own.
    return backend().list_wifi_networks_after_strengths(access_points, connection);
}

std::expected<std::vector<SavedProfile>, Error> list_saved_network_profiles() {
    return backend().list_saved_network_profiles();
}

std::expected<ProfileSettings, Error> connection_profile_settings(const std::string& uuid) {
    return backend().connection_profile_settings(uuid);
}

std::expected<std::map<std::string, ProfileSettings>, Error> saved_profile_settings() {
    return backend().saved_profile_settings();
}

std::expected<SavedWifiSecret, Error> saved_wifi_secret(const std::string& uuid) {
    return backend().saved_wifi_secret(uuid);
}

std::expected<std::vector<HotspotClient>, Error> list_hotspot_clients() {
    return backend().list_hotspot_clients();
}

std::expected<std::vector<VpnConnection>, Error> list_vpn_connections() {
    return backend().list_vpn_connections();
}

std::expected<std::optional<WiredStatus>, Error> get_wired() { return backend().get_wired(); }

std::expected<RadioState, Error> get_radio_state() { return backend().get_radio_state(); }

std::expected<bool, Error> get_wifi() { return backend().get_wifi(); }

std::expected<Connectivity, Error> get_connectivity() { return backend().get_connectivity(); }

std::expected<void, Error> set_wifi(bool enabled) { return backend().set_wifi(enabled); }

std::expected<void, Error> set_wired(bool enabled) { return backend().set_wired(enabled); }

std::expected<void, Error> set_airplane_mode(bool enabled) {
    return backend().set_airplane_mode(enabled);
}

std::expected<void, Error> set_hotspot(bool enabled) { return backend().set_hotspot(enabled); }

std::expected<void, Error> set_mobile_broadband(bool enabled) {
    return backend().set_mobile_broadband(enabled);
}

std::expected<void, Error> set_vpn_connection(const std::string& name, bool enabled) {
    return backend().set_vpn_connection(name, enabled);
}

// The passphrase goes to the slot as given. No check_wifi_passphrase call happens on this path;
// network.hpp has forms call it first.
std::expected<void, Error> connect_wifi(
    const std::string& ssid, const std::optional<mirn::secret::SecretString>& passphrase) {
    return backend().connect_wifi(ssid, passphrase);
}

std::expected<void, Error> configure_ipv4(const std::string& uuid, const Ipv4Settings& settings) {
    return backend().configure_ipv4(uuid, settings);
}

std::expected<void, Error> configure_connection_policy_patch(const std::string& uuid,
                                                             const ConnectionPolicyPatch& patch) {
    return backend().configure_connection_policy_patch(uuid, patch);
}

std::expected<void, Error> set_network_autoconnect(const std::string& uuid, bool enabled) {
    return backend().set_network_autoconnect(uuid, enabled);
}

std::expected<void, Error> forget_network_profile(const std::string& uuid) {
    return backend().forget_network_profile(uuid);
}

// Nothing is validated here; per network.hpp, the backend's configure_hotspot validates before it
// saves and starts.
std::expected<void, Error> configure_hotspot(const HotspotConfiguration& configuration) {
    return backend().configure_hotspot(configuration);
}

std::expected<std::string, Error> captive_portal_uri() { return backend().captive_portal_uri(); }

std::expected<DiagnosticsReport, Error> connection_diagnostics() {
    return backend().connection_diagnostics();
}

std::expected<void, Error> create_mobile_profile(const std::string& name, const std::string& apn) {
    return backend().create_mobile_profile(name, apn);
}

std::expected<void, Error> connect_enterprise_wifi(const EnterpriseWifiConfiguration& configuration,
                                                   const mirn::secret::SecretString& password) {
    // The password is passed by reference to the slot as it is.
    return backend().connect_enterprise_wifi(configuration, password);
}

}  // namespace mirn::os_actions::network
