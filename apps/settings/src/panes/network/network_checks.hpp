#pragma once

// The check a network operation passes before the executor hands it to the Network pane.

#include <span>
#include <string_view>

#include "panes/network/network_access.hpp"
#include "panes/kit/operation_refusal.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view kWiredUnavailable =
    "wired networking is unavailable on this device";
}  // namespace executor_message

Refusal check_network(const actions::NetworkOperation& operation, const NetworkAccess& device);

// The Network pane's operation types: checked, then handed to its sync.
std::span<const PaneOperation> network_owned_operations();

}  // namespace settings
