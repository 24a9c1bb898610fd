#pragma once

// For the implementation files of os_actions only: the clients of a shared connection, read from
// the leases file the service's DHCP server keeps, one lease a line:
// "<expiry> <MAC address> <IP address> <host name or *> <client id or *>".

#include <string_view>
#include <vector>

#include "os_actions/network/network.hpp"

namespace mirn::os_actions::network::detail {

// Malformed lines are skipped; a client without a host name is named by its MAC address.
std::vector<HotspotClient> hotspot_leases(std::string_view text);

}  // namespace mirn::os_actions::network::detail
