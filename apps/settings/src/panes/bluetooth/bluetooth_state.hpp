#pragma once

// What the Bluetooth pane knows and shows. The page is a pure function of it and of the
// control document.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panes/bluetooth/bluetooth_backend.hpp"
#include "panes/kit/list_reading.hpp"

namespace settings::panes::bluetooth {

struct BluetoothState {
    // The last list read, in the order the system gave it.
    std::vector<BluetoothDevice> devices;
    ListReading listing = ListReading::pending;
    // Why the last reading nobody pressed for could not list the devices: said with the list,
    // since no press failed.
    std::optional<std::string> listing_failure;
    // The line that answers the last press; none until something happened.
    std::optional<std::string> status;
    // The control whose press the line answers, by the entry its press is kept under
    // (bluetooth_entries.hpp): one of the device `status_device` names, else the adapter's
    // switch or buttons; empty when no press brought the line (a reading that failed). The line
    // stands under that control, never above it.
    std::optional<std::string> status_device;
    std::string_view status_entry;
    // The device whose details are open.
    std::optional<std::string> expanded_device;
    // The device whose forgetting waits for a second press.
    std::optional<std::string> forget_pending;
    // The device being paired.
    std::optional<std::string> pairing_device;
    bool powered = false;
    // Whether the adapter answered at the last reading; until it does, and once it stops (BlueZ
    // gone), the switch shows no state nobody reported.
    bool power_known = false;
    bool scanning = false;

    // The adapter reported itself off: it reaches no device and sees none nearby.
    bool adapter_off() const { return power_known && !powered; }

    const BluetoothDevice* find(std::string_view path) const;
    // The device's name, or "Device" once it left the list.
    std::string name_of(std::string_view path) const;

    bool operator==(const BluetoothState& other) const;
    // The same, the device lists aside: a turn compares the rest without copying thousands of
    // devices, whose changes the reading that brings them tells.
    bool same_apart_from_devices(const BluetoothState& other) const;
};

bool same_device(const BluetoothDevice& a, const BluetoothDevice& b);

}  // namespace settings::panes::bluetooth
