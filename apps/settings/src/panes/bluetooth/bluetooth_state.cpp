/*
 * Looks up and compares the Bluetooth pane's state. Devices are found by path in list order, and
 * equality checks each device through same_device, then everything else through
 * same_apart_from_devices, so a caller can compare the rest alone.
 */
#include "panes/bluetooth/bluetooth_state.hpp"

#include <algorithm>

#include "panes/bluetooth/bluetooth_messages.hpp"

namespace settings::panes::bluetooth {

bool same_device(const BluetoothDevice& a, const BluetoothDevice& b) {
    // A change in signal strength or battery level alone makes two readings of one device differ.
    return a.path == b.path && a.address == b.address && a.name == b.name && a.icon == b.icon &&
           a.rssi == b.rssi && a.battery == b.battery && a.paired == b.paired &&
           a.trusted == b.trusted && a.connected == b.connected;
}

const BluetoothDevice* BluetoothState::find(std::string_view path) const {
    // Returns the first device with that path; a later duplicate is never reached.
    auto found = std::ranges::find(devices, path, &BluetoothDevice::path);
    return found == devices.end() ? nullptr : &*found;
}

std::string BluetoothState::name_of(std::string_view path) const {
    const BluetoothDevice* device = find(path);
    return device != nullptr ? device->name : std::string(msg::kUnnamedDevice);
}

bool BluetoothState::operator==(const BluetoothState& other) const {
    // Lists of different lengths, or the same devices in another order, are unequal.
    return std::ranges::equal(devices, other.devices, same_device) &&
           same_apart_from_devices(other);
}

bool BluetoothState::same_apart_from_devices(const BluetoothState& other) const {
    return listing == other.listing &&
           status == other.status && status_device == other.status_device &&
           status_entry == other.status_entry &&
           expanded_device == other.expanded_device && forget_pending == other.forget_pending &&
           pairing_device == other.pairing_device && powered == other.powered &&
           power_known == other.power_known &&
           scanning == other.scanning;
}

}  // namespace settings::panes::bluetooth
