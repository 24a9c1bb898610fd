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
inline constexpr std::string_view kBrightness = "display brightness must be between 0 and 1";
inline constexpr std::string_view kUnsupportedWarmth = "unsupported Night Light warmth";
inline constexpr std::string_view kUnsupportedScale = "unsupported display scale";
inline constexpr std::string_view kUnsupportedOutputScale = "unsupported output scale";
inline constexpr std::string_view kPositionTooLong = "display position label is too long";
inline constexpr std::string_view kMirrorTooLong = "display mirror label is too long";
inline constexpr std::string_view kModeUnsupported =
    "display mode is no longer supported by that output";
inline constexpr std::string_view kUnsupportedOrientation = "unsupported display orientation";
inline constexpr std::string_view kColourProfileGone =
    "colour profile is no longer available for that output";
inline constexpr std::string_view kHdrUnavailable = "HDR is not available for that output";
inline constexpr std::string_view kVrrUnavailable =
    "variable refresh rate is not available for that output";
}  // namespace executor_message

Refusal check_display(const actions::DisplayOperation& operation, const DisplayAccess& device);

// The Displays pane's operation types: checked, then handed to its sync.
std::span<const PaneOperation> displays_owned_operations();

}  // namespace settings
