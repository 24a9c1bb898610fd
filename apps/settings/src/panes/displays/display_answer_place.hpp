#pragma once

// Where the Displays page says the answer to a request: under the control that sends it, so
// that the person reads it where they pressed and nothing above the pointer moves for it.

#include <string>
#include <string_view>

#include "payloads/audio_display_operations.hpp"

namespace settings::panes::displays {

// The transaction card, whose buttons send Apply, Keep, Revert and Discard.
inline constexpr std::string_view kTransactionPlace = "display.transaction";

// The control-document key of the control that sends `operation`; kTransactionPlace for the
// transaction's requests; empty for a request no control of the page sends (the desktop scale),
// which is said at the top of the page.
std::string answer_place(const actions::DisplayOperation& operation);

// The same for a press of the page, by the resource and action it invoked.
std::string answer_place(std::string_view resource, std::string_view action);

}  // namespace settings::panes::displays
