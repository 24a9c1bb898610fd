#include "panes/bluetooth/bluetooth_access.hpp"

#include <utility>

#include "os_actions/bluetooth/bluez.hpp"

namespace settings {

namespace {

std::expected<std::vector<BluetoothDeviceState>, std::string> bluetooth_devices() {
    auto devices = mirn::os_actions::bluez::devices();
    if (!devices) return std::unexpected(std::move(devices.error().message));
    std::vector<BluetoothDeviceState> states;
    states.reserve(devices->size());
    for (auto& device : *devices) {
        states.push_back({std::move(device.path), device.paired, device.connected});
    }
    return states;
}

}  // namespace

BluetoothAccess live_bluetooth_access() { return {bluetooth_devices}; }

}  // namespace settings
