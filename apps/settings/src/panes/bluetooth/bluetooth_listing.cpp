/*
 * Gives the pane one shared device listing, filled by a blocking BlueZ read that runs on a worker.
 */
#include "panes/bluetooth/bluetooth_listing.hpp"

#include <utility>

#include "os_actions/bluetooth/bluez.hpp"

namespace settings::panes::bluetooth {

KnownDevices read_bluetooth_devices() {
    return mirn::os_actions::with_message(mirn::os_actions::bluez::devices());
}

LatestListing<KnownDevices>& bluetooth_listing() {
    // Constructed once on first call, thread-safely by language rule; every later caller shares
    // it.
    static LatestListing<KnownDevices> listing(read_bluetooth_devices, std::chrono::seconds(3));
    return listing;
}

void start_bluetooth_listing() { bluetooth_listing().refresh(); }

}  // namespace settings::panes::bluetooth
