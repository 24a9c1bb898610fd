#pragma once

// The person-facing texts of the device-local executor itself. The refusals and failures of an
// operation type are its pane's, beside the checks and appliers that give them.

#include <string_view>

namespace settings::executor_message {

// Frame.
inline constexpr std::string_view kNotEffect =
    "device-local settings commands must be effect operations";
inline constexpr std::string_view kStillRunning =
    "another device-local Settings operation is still running";
inline constexpr std::string_view kPaneClosed =
    "the settings page closed before the operation finished";
inline constexpr std::string_view kRequestNotTaken = "no settings page took the operation";
inline constexpr std::string_view kWindowClosing =
    "the settings window is closing and takes no more operations";

}  // namespace settings::executor_message
