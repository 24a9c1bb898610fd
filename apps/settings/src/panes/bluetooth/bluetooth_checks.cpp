/*
 * Checks a Bluetooth operation against the devices BlueZ reports before the executor hands it to
 * the pane. Pair, Connect, Disconnect and Forget look up their path in a fresh devices() listing.
 * They are refused when the listing fails, when the path is gone, or when the device's paired and
 * connected state does not allow the change. Any other operation passes.
 * bluetooth_owned_operations registers this check with the live-access binder and with
 * names_bluetooth_device, which marks the operations that name a device.
 */
#include "panes/bluetooth/bluetooth_checks.hpp"

#include <algorithm>

#include "preferences/overloaded.hpp"

namespace settings {

namespace {

namespace msg = executor_message;
namespace act = actions;

Refusal check_named_device(const BluetoothAccess& device, const std::string& path,
                           bool (*allowed)(const BluetoothDeviceState&)) {
    auto devices = device.devices();
    // The layer's error text becomes the refusal itself, so the person reads why listing failed
    // rather than kBluetoothGone.
    if (!devices) return devices.error();
    auto found = std::ranges::find(*devices, path, &BluetoothDeviceState::path);
    if (found == devices->end()) return refuse(msg::kBluetoothGone);
    // For example, Connect on a device that is paired and already connected fails its predicate
    // and is refused with kBluetoothChanged.
    return refuse_unless(allowed(*found), msg::kBluetoothChanged);
}

}  // namespace

Refusal check_bluetooth(const act::BluetoothOperation& operation, const BluetoothAccess& device) {
    return std::visit(
        Overloaded{
            [&](const act::bluetooth::Pair& op) {
                return check_named_device(device, op.path, [](const auto& d) { return !d.paired; });
            },
            [&](const act::bluetooth::Connect& op) {
                return check_named_device(device, op.path,
                                          [](const auto& d) { return d.paired && !d.connected; });
            },
            [&](const act::bluetooth::Disconnect& op) {
                return check_named_device(device, op.path,
                                          [](const auto& d) { return d.connected; });
            },
            [&](const act::bluetooth::Forget& op) {
                return check_named_device(device, op.path, [](const auto& d) { return d.paired; });
            },
            [](const auto&) -> Refusal { return std::nullopt; },
        },
        operation);
}

namespace {

// The changes of a named device, which BlueZ is asked about first.
bool names_bluetooth_device(const act::BluetoothOperation& operation) {
    return std::holds_alternative<act::bluetooth::Pair>(operation) ||
           std::holds_alternative<act::bluetooth::Connect>(operation) ||
           std::holds_alternative<act::bluetooth::Disconnect>(operation) ||
           std::holds_alternative<act::bluetooth::Forget>(operation);
}

}  // namespace

std::span<const PaneOperation> bluetooth_owned_operations() {
    return one_operation<
        actions::BluetoothOperation,
        &operation_run::checked_hand_off<actions::BluetoothOperation, &check_bluetooth,
                                         &names_bluetooth_device>,
        &bind_live_access<BluetoothAccess, &live_bluetooth_access>>();
}

}  // namespace settings
