#pragma once

// For the network implementation files only: derived facts of the network section of the
// device document.

#include <optional>
#include <string>
#include <vector>

#include "os_actions/device_access.hpp"
#include "os_actions/network.hpp"

namespace os_actions::network::detail {

using os_actions::detail::Json;

// The address an interface holds: its profile's static settings or its DHCP lease.
struct Lease {
    std::optional<std::string> address;
    std::optional<std::string> gateway;
    std::vector<std::string> dns;
};

bool wifi_radio_on(const Json& net);
bool wired_up(const Json& net);
const Json* active_wifi_profile(const Json& net);
const Json* visible_network(const Json& net, const std::string& ssid);
bool modem_ready(const Json& doc);
Connectivity connectivity(const Json& doc);
Lease lease_of(const Json& net, const std::string& interface_name, const Json* profile);
// Signal strength in percent as 0 to 3 bars.
std::uint8_t signal_bars(int percent);

bool valid_ipv4(const std::string& text);
bool valid_ip(const std::string& text);
// "a.b.c.d/prefix" with a prefix from 0 to 32.
bool valid_ipv4_with_prefix(const std::string& text);

std::unexpected<Error> unknown_profile(const std::string& uuid);

}  // namespace os_actions::network::detail
