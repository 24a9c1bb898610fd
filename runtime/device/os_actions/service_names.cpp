/*
 * Lists, for each settings area, the system bus names a ServiceWatch follows, taking the
 * NetworkManager, BlueZ and timedated names from their bus headers.
 */
#include "os_actions/service_names.hpp"

#include "os_actions/bluetooth/bluez_bus.hpp"
#include "os_actions/network/network_manager_bus.hpp"
#include "os_actions/time/timedated.hpp"

namespace mirn::os_actions::service_names {

std::vector<std::string> network() {
    return {network::nm::kService, "org.freedesktop.ModemManager1"};
}

std::vector<std::string> bluetooth() { return {bluez::daemon::kService}; }

std::vector<std::string> power() {
    // The power-profiles service is followed under both of its bus names, so a start or stop under
    // either name is heard.
    return {"org.freedesktop.UPower", "org.freedesktop.UPower.PowerProfiles",
            "net.hadess.PowerProfiles"};
}

std::vector<std::string> time_and_date() {
    return {time::system::kService, time::system::kSyncService};
}

}  // namespace mirn::os_actions::service_names
