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

// Where a device's block says what a press on it came to: under its row's buttons, under the
// trust switch, or under the details' buttons (name, forget).
enum class StatusPlace { row, trust_switch, details_buttons };

struct BluetoothState {
    // The last list read, in the order the system gave it.
    std::vector<BluetoothDevice> devices;
    ListReading listing = ListReading::pending;
    // The line that answers the last press; none until something happened.
    std::optional<std::string> status;
    // The device whose row was pressed last: the line shows in its block. None: the adapter's
    // switch or buttons were, and the line shows beside the buttons, so that no row moves.
    std::optional<std::string> status_device;
    // Where in the device's block the press was made, and its line shows: under the pressed
    // control, since a line above it would move it under a second click or press.
    StatusPlace status_at = StatusPlace::row;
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
};

bool same_device(const BluetoothDevice& a, const BluetoothDevice& b);

}  // namespace settings::panes::bluetooth
