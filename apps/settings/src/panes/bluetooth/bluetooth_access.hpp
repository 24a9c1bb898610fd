#pragma once

// What the Bluetooth pane's operation checks ask of the device: the devices BlueZ knows, seen
// through the fields the checks rely on. live_bluetooth_access() binds it; tests may stand in.

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace settings {

struct BluetoothDeviceState {
    std::string path;
    bool paired = false;
    bool connected = false;
};

struct BluetoothAccess {
    // The layer's error text when the devices cannot be listed.
    std::function<std::expected<std::vector<BluetoothDeviceState>, std::string>()> devices;
};

BluetoothAccess live_bluetooth_access();

}  // namespace settings
