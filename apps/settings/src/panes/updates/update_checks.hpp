#pragma once

// The check an update operation passes before the executor hands it to the Updates pane.

#include <span>
#include <string_view>

#include "panes/kit/operation_refusal.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view kUnsupportedSchedule = "unsupported update schedule";
}  // namespace executor_message

Refusal check_update(const actions::UpdateOperation& operation);

// The Updates pane's operation types: checked, then handed to its sync.
std::span<const PaneOperation> updates_owned_operations();

}  // namespace settings
