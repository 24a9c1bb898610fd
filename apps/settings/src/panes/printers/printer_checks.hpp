#pragma once

// The checks a printer operation passes before the executor hands it to the Printers pane: the
// queue or job it names must still be there, and a queue in the state the change expects.

#include <span>
#include <string_view>

#include "panes/printers/printer_access.hpp"
#include "panes/kit/operation_refusal.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view kQueueGone = "printer queue is no longer available";
inline constexpr std::string_view kQueueChanged =
    "printer queue state changed; refresh and try again";
inline constexpr std::string_view kJobGone = "print job is no longer available";
}  // namespace executor_message

Refusal check_printer(const actions::PrinterOperation& operation, const PrinterAccess& device);

// The Printers pane's operation types: checked, then handed to its sync.
std::span<const PaneOperation> printers_owned_operations();

}  // namespace settings
