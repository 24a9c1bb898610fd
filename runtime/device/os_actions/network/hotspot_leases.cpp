/*
 * Turns the text of a DHCP leases file into hotspot clients, one for each line that has at least
 * an expiry, a MAC and an address.
 */
#include "os_actions/network/hotspot_leases.hpp"

#include <sstream>
#include <string>

namespace mirn::os_actions::network::detail {

std::vector<HotspotClient> hotspot_leases(std::string_view text) {
    std::vector<HotspotClient> clients;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string expiry, mac, address, host;
        // The expiry is read only to get past it.
        if (!(fields >> expiry >> mac >> address)) continue;
        fields >> host;
        HotspotClient client;
        client.mac_address = mac;
        client.ip_address = address;
        client.name = host.empty() || host == "*" ? mac : host;
        clients.push_back(std::move(client));
    }
    return clients;
}

}  // namespace mirn::os_actions::network::detail
