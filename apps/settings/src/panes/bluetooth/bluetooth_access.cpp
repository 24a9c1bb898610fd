/*
 * Binds BluetoothAccess to the shared Bluetooth listing. The devices call reads BlueZ and records
 * the result in the listing, along with the source version taken before the read. latest builds a
 * fresh access whose devices call replays the last recorded reading and whose own latest is empty.
 * Both paths reduce full device records to path, paired and connected.
 */
#include "panes/bluetooth/bluetooth_access.hpp"

#include <string>
#include <utility>

#include "panes/bluetooth/bluetooth_listing.hpp"

namespace settings {

namespace {

using DeviceStates = std::expected<std::vector<BluetoothDeviceState>, std::string>;

DeviceStates states_of(panes::bluetooth::KnownDevices devices) {
    if (!devices) return std::unexpected(std::move(devices.error()));
    std::vector<BluetoothDeviceState> states;
    states.reserve(devices->size());
    for (auto& device : *devices) {
        states.push_back({std::move(device.path), device.paired, device.connected});
    }
    return states;
}

// A check that had to ask BlueZ leaves its answer as the latest reading.
DeviceStates bluetooth_devices() {
    auto& listing = panes::bluetooth::bluetooth_listing();
    // Taken before the read, so the reading is stored under the version it started from, not one
    // that moved on during it.
    std::string version = listing.source_version();
    panes::bluetooth::KnownDevices devices = panes::bluetooth::read_bluetooth_devices();
    listing.remember(devices, std::move(version));
    return states_of(std::move(devices));
}

std::shared_ptr<const BluetoothAccess> last_read_devices() {
    auto known = panes::bluetooth::bluetooth_listing().latest_reading();
    if (!known) return nullptr;
    // Converted once, here, and copied out on each call. The inner latest is null, so a snapshot
    // never leads to another.
    return std::make_shared<const BluetoothAccess>(
        BluetoothAccess{[states = states_of(std::move(*known))] { return states; }, nullptr});
}

}  // namespace

BluetoothAccess live_bluetooth_access() { return {bluetooth_devices, last_read_devices}; }

}  // namespace settings
