#pragma once

// The checks a display operation passes before the executor hands it to the Displays pane:
// levels and labels the page offers, and what the live output it names still supports.

#include <span>
#include <string_view>

#include "panes/displays/display_access.hpp"
#include "panes/kit/operation_refusal.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view brightness = "display brightness must be between 0 and 1";
inline constexpr std::string_view unsupported_warmth = "unsupported Night Light warmth";
inline constexpr std::string_view unsupported_scale = "unsupported display scale";
inline constexpr std::string_view unsupported_output_scale = "unsupported output scale";
inline constexpr std::string_view position_too_long = "display position label is too long";
inline constexpr std::string_view mirror_too_long = "display mirror label is too long";
inline constexpr std::string_view mode_unsupported =
    "display mode is no longer supported by that output";
inline constexpr std::string_view unsupported_orientation = "unsupported display orientation";
inline constexpr std::string_view colour_profile_gone =
    "colour profile is no longer available for that output";
inline constexpr std::string_view hdr_unavailable = "HDR is not available for that output";
inline constexpr std::string_view vrr_unavailable =
    "variable refresh rate is not available for that output";
}  // namespace executor_message

Refusal check_display(const actions::DisplayOperation& operation, const DisplayAccess& device);

// The Displays pane's operation types: checked, then handed to its sync.
std::span<const PaneOperation> displays_owned_operations();

}  // namespace settings
