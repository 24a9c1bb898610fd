/*
 * Checks network operations before hand-off. Only a wired switch is checked, by asking the device
 * whether a wired device exists; every other operation passes without asking.
 */
#include "panes/network/network_checks.hpp"

namespace settings {

Refusal check_network(const actions::NetworkOperation& operation, const NetworkAccess& device) {
    if (!std::holds_alternative<actions::network::SetWiredEnabled>(operation)) return std::nullopt;
    auto wired = device.wired_present();
    // The device layer's own error text becomes the refusal.
    if (!wired) return wired.error();
    return refuse_unless(*wired, executor_message::kWiredUnavailable);
}

namespace {

// True for the same single operation check_network asks the device about.
bool asks_wired_device(const actions::NetworkOperation& operation) {
    return std::holds_alternative<actions::network::SetWiredEnabled>(operation);
}

}  // namespace

std::span<const PaneOperation> network_owned_operations() {
    return one_operation<
        actions::NetworkOperation,
        &operation_run::checked_hand_off<actions::NetworkOperation, &check_network,
                                         &asks_wired_device>,
        &bind_live_access<NetworkAccess, &live_network_access>>();
}

}  // namespace settings
