#pragma once

// What the Bluetooth pane's operation checks ask of the device: the devices BlueZ knows, seen
// through the fields the checks rely on. live_bluetooth_access() binds it; tests may stand in.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace settings {

struct BluetoothDeviceState {
    std::string path;
    bool paired = false;
    bool connected = false;
};

struct BluetoothAccess {
    // The layer's error text when the devices cannot be listed. Asks BlueZ: only on a worker.
    std::function<std::expected<std::vector<BluetoothDeviceState>, std::string>()> devices;
    // The same, answered from the devices as last read, without asking BlueZ; null before the
    // first reading.
    std::function<std::shared_ptr<const BluetoothAccess>()> latest;
};

BluetoothAccess live_bluetooth_access();

}  // namespace settings
