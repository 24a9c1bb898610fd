#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the network operations
// as a table of slots. NetworkManager's files and the simulated device's files each fill one
// table; network_backend.cpp chooses one of them for the process, and every operation of
// network.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/network/network.hpp"

namespace mirn::os_actions::network {

struct Backend {
    decltype(&network::list_wifi_networks) list_wifi_networks = nullptr;
    decltype(&network::list_wifi_networks_after_strengths) list_wifi_networks_after_strengths =
        nullptr;
    decltype(&network::list_saved_network_profiles) list_saved_network_profiles = nullptr;
    decltype(&network::connection_profile_settings) connection_profile_settings = nullptr;
    decltype(&network::saved_profile_settings) saved_profile_settings = nullptr;
    decltype(&network::saved_wifi_secret) saved_wifi_secret = nullptr;
    decltype(&network::list_hotspot_clients) list_hotspot_clients = nullptr;
    decltype(&network::list_vpn_connections) list_vpn_connections = nullptr;
    decltype(&network::get_wired) get_wired = nullptr;
    decltype(&network::get_radio_state) get_radio_state = nullptr;
    decltype(&network::get_wifi) get_wifi = nullptr;
    decltype(&network::get_connectivity) get_connectivity = nullptr;
    decltype(&network::set_wifi) set_wifi = nullptr;
    decltype(&network::set_wired) set_wired = nullptr;
    decltype(&network::set_airplane_mode) set_airplane_mode = nullptr;
    decltype(&network::set_hotspot) set_hotspot = nullptr;
    decltype(&network::set_mobile_broadband) set_mobile_broadband = nullptr;
    decltype(&network::set_vpn_connection) set_vpn_connection = nullptr;
    decltype(&network::connect_wifi) connect_wifi = nullptr;
    decltype(&network::configure_ipv4) configure_ipv4 = nullptr;
    decltype(&network::configure_connection_policy_patch) configure_connection_policy_patch =
        nullptr;
    decltype(&network::set_network_autoconnect) set_network_autoconnect = nullptr;
    decltype(&network::forget_network_profile) forget_network_profile = nullptr;
    decltype(&network::configure_hotspot) configure_hotspot = nullptr;
    decltype(&network::captive_portal_uri) captive_portal_uri = nullptr;
    decltype(&network::connection_diagnostics) connection_diagnostics = nullptr;
    decltype(&network::create_mobile_profile) create_mobile_profile = nullptr;
    decltype(&network::connect_enterprise_wifi) connect_enterprise_wifi = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::network
