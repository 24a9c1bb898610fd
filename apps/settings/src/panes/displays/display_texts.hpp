#pragma once

// The Displays pane's control-document keys and the outcome texts it reports.

#include <string_view>

namespace settings::panes::displays {

namespace display_key {
inline constexpr std::string_view brightness = "display.brightness";
inline constexpr std::string_view auto_brightness = "display.auto_brightness";
inline constexpr std::string_view night_light = "display.night_light";
inline constexpr std::string_view warmth = "display.night_light_temperature";
inline constexpr std::string_view scale = "display.scale";
inline constexpr std::string_view apply = "display.apply";
inline constexpr std::string_view keep = "display.keep";
inline constexpr std::string_view revert = "display.revert";
}  // namespace display_key

namespace display_text {
inline constexpr std::string_view staged =
    "Display change staged. Apply it to preview the new configuration.";
inline constexpr std::string_view layout_unchanged =
    "The display layout already matches this choice.";
inline constexpr std::string_view layout_rejected = "This display layout cannot be used: ";
inline constexpr std::string_view nothing_to_apply =
    "There are no staged display changes to apply.";
inline constexpr std::string_view not_staged = "Display configuration could not be staged: ";
inline constexpr std::string_view applied =
    "Display configuration applied. Keep it within {} seconds or it will be restored.";
inline constexpr std::string_view nothing_to_keep = "There is no display transaction to keep.";
inline constexpr std::string_view not_kept = "Display configuration could not be kept: ";
inline constexpr std::string_view nothing_to_revert = "There is no display transaction to revert.";
inline constexpr std::string_view not_reverted = "Display configuration could not be reverted: ";
inline constexpr std::string_view kept = "Display changes kept.";
inline constexpr std::string_view reverted = "Display changes reverted.";
inline constexpr std::string_view rejected = "Display configuration was rejected.";
inline constexpr std::string_view no_record = "The display change left no record to follow.";

inline constexpr std::string_view brightness_set = "Brightness set to {}%.";
inline constexpr std::string_view worker_gone =
    "Brightness worker is unavailable; the display was not changed.";
inline constexpr std::string_view brightness_failed = "Brightness could not be changed: ";
inline constexpr std::string_view no_sensor =
    "Automatic brightness is unavailable because this device has no ambient-light sensor.";
inline constexpr std::string_view auto_on = "Automatic brightness enabled.";
inline constexpr std::string_view auto_off = "Automatic brightness disabled.";
inline constexpr std::string_view night_light_on = "Night Light turned on.";
inline constexpr std::string_view night_light_off = "Night Light turned off.";
inline constexpr std::string_view warmth_set = "Night Light warmth set to {}.";
inline constexpr std::string_view scale_set = "Display scale set to {}.";
inline constexpr std::string_view night_light_failed = "Night Light could not be applied: ";
inline constexpr std::string_view prefs_not_saved = "Display preference could not be saved: ";
}  // namespace display_text

}  // namespace settings::panes::displays
