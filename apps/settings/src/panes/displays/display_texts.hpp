/*
 * Holds the control-document keys that stage_operation writes and that the apply and staging code
 * read back, and the outcome texts the Displays pane reports. Texts with {} are filled through
 * fmt::format, and texts ending in a colon and space are followed by an error or problem text.
 */
#pragma once

// The Displays pane's control-document keys and the outcome texts it reports.

#include <string_view>

namespace settings::panes::displays {

namespace display_key {
// Brightness is stored as a 0–1 fraction, not a percent.
inline constexpr std::string_view kBrightness = "display.brightness";
inline constexpr std::string_view kAutoBrightness = "display.auto_brightness";
inline constexpr std::string_view kNightLight = "display.night_light";
// Holds a warmth label, not kelvin; apply_preferences converts it with warmth_from_label.
inline constexpr std::string_view kWarmth = "display.night_light_temperature";
// Holds a scale label, converted with scale_from_label.
inline constexpr std::string_view kScale = "display.scale";
// These three are boolean flags: reset_document clears them, and stage_operation raises them only
// for a fresh request.
inline constexpr std::string_view kApply = "display.apply";
inline constexpr std::string_view kKeep = "display.keep";
inline constexpr std::string_view kRevert = "display.revert";
}  // namespace display_key

namespace display_text {
inline constexpr std::string_view kStaged =
    "Display change staged. Apply it to preview the new configuration.";
inline constexpr std::string_view kLayoutUnchanged =
    "The display layout already matches this choice.";
// {} takes the display's name, or its connector when it is not connected.
inline constexpr std::string_view kStaysPrimary =
    "{} stays the primary display: turn on Primary display on another display to make that one "
    "primary instead.";
// Followed by layout_problem's sentence, for example "at least one display must stay in use."
inline constexpr std::string_view kLayoutRejected = "This display layout cannot be used: ";
inline constexpr std::string_view kNothingToApply =
    "There are no staged display changes to apply.";
inline constexpr std::string_view kNotStaged = "Display configuration could not be staged: ";
inline constexpr std::string_view kApplied =
    "Display configuration applied. Keep it within {} seconds or it will be restored.";
inline constexpr std::string_view kNothingToKeep = "There is no display transaction to keep.";
inline constexpr std::string_view kNotKept = "Display configuration could not be kept: ";
inline constexpr std::string_view kNothingToRevert = "There is no display transaction to revert.";
inline constexpr std::string_view kNotReverted = "Display configuration could not be reverted: ";
inline constexpr std::string_view kDiscarded = "Staged display changes discarded.";
inline constexpr std::string_view kKept = "Display changes kept.";
inline constexpr std::string_view kReverted = "Display changes reverted.";
inline constexpr std::string_view kRevertedUnkept =
    "Display changes reverted: they were not kept in time.";
inline constexpr std::string_view kRejected = "Display configuration was rejected.";
inline constexpr std::string_view kNoRecord = "The display change left no record to follow.";

// {} takes a rounded percent, so 0.456 is reported as "Brightness set to 46%."
inline constexpr std::string_view kBrightnessSet = "Brightness set to {}%.";
inline constexpr std::string_view kWorkerGone =
    "Brightness worker is unavailable; the display was not changed.";
inline constexpr std::string_view kBrightnessFailed = "Brightness could not be changed: ";
inline constexpr std::string_view kNoSensor =
    "Automatic brightness is unavailable because this device has no ambient-light sensor.";
inline constexpr std::string_view kAutoOn = "Automatic brightness enabled.";
inline constexpr std::string_view kAutoOff = "Automatic brightness disabled.";
inline constexpr std::string_view kNightLightOn = "Night Light turned on.";
inline constexpr std::string_view kNightLightOff = "Night Light turned off.";
// {} takes the warmth label of the kelvin value.
inline constexpr std::string_view kWarmthSet = "Night Light warmth set to {}.";
inline constexpr std::string_view kScaleSet = "Display scale set to {}.";
// Used when a failed save has no control label; the save's error follows it.
inline constexpr std::string_view kPrefsNotSaved = "Display preference could not be saved: ";
}  // namespace display_text

}  // namespace settings::panes::displays
