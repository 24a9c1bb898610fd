#pragma once

// The checks a Bluetooth operation passes before the executor hands it to the Bluetooth pane:
// the device it names must still be there, in a state that offers the change.

#include <span>
#include <string_view>

#include "panes/bluetooth/bluetooth_access.hpp"
#include "panes/kit/operation_refusal.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view kBluetoothGone = "Bluetooth device is no longer available";
inline constexpr std::string_view kBluetoothChanged =
    "Bluetooth device state changed; refresh and try again";
}  // namespace executor_message

Refusal check_bluetooth(const actions::BluetoothOperation& operation, const BluetoothAccess& device);

// The Bluetooth pane's operation types: checked, then handed to its sync.
std::span<const PaneOperation> bluetooth_owned_operations();

}  // namespace settings
