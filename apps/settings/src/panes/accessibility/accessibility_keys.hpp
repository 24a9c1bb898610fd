/*
 * Names each Accessibility control once: its key in the settings document, which is also its
 * widget id, and the action id automation uses. Switches also carry a label and a description. The
 * pane seeds and reads the document by these keys. The catalogue, and the pane's search from
 * action to key, both go through these same control objects, so changing a key or an action here
 * changes both sides at once.
 */
#pragma once

// The Accessibility section's controls: each control key (also its widget id) with the action
// of the section's resource bound to it.

#include <array>
#include <string_view>

namespace settings::panes::accessibility {

// The eleven switch keys. High contrast and reduce motion are seeded from the appearance
// preferences; the other nine come from the accessibility preferences.
inline constexpr std::string_view kHighContrastKey = "a11y.high_contrast";
inline constexpr std::string_view kReduceMotionKey = "a11y.reduce_motion";
inline constexpr std::string_view kLargeCursorKey = "a11y.large_cursor";
inline constexpr std::string_view kStickyKeysKey = "a11y.sticky_keys";
inline constexpr std::string_view kSlowKeysKey = "a11y.slow_keys";
inline constexpr std::string_view kOnScreenKeyboardKey = "a11y.on_screen_keyboard";
inline constexpr std::string_view kVisualAlertsKey = "a11y.visual_alerts";
inline constexpr std::string_view kScreenReaderKey = "a11y.screen_reader";
inline constexpr std::string_view kCrosshairKey = "a11y.cursor_crosshair";
inline constexpr std::string_view kThickCaretKey = "a11y.thick_text_caret";
inline constexpr std::string_view kSwitchControlKey = "a11y.switch_control";

// At each choice key the document holds the chosen label text, not the stored number or enum.
inline constexpr std::string_view kTextSizeKey = "a11y.text_size";
inline constexpr std::string_view kCursorSizeKey = "a11y.cursor_size";
inline constexpr std::string_view kColorFilterKey = "a11y.color_filter";
inline constexpr std::string_view kMagnifierKey = "a11y.magnifier";
inline constexpr std::string_view kSwitchKeysKey = "a11y.switch_keys";
inline constexpr std::string_view kSwitchScanKey = "a11y.switch_scan";
// These keys say "reader", while their actions below are "speech-rate" and "speech-voice"; each
// must be used exactly as written.
inline constexpr std::string_view kReaderRateKey = "a11y.reader_rate";
inline constexpr std::string_view kReaderVoiceKey = "a11y.reader_voice";

// The log message and op name written when an answer to a press carries a refusal.
inline constexpr std::string_view kSaveFailed = "failed to persist accessibility prefs";
inline constexpr std::string_view kSaveOp = "accessibility_save";

// A switch bound to a bool setting. Every action must be unique across all controls, since the
// pane maps an action to a key by the first match.
struct SwitchControl {
    std::string_view key;
    std::string_view action;
    std::string_view label;
    std::string_view description;
};

// These action strings are the ids the catalogue registers and the pane matches answers against.
inline constexpr SwitchControl kHighContrast{kHighContrastKey, "high-contrast", "High contrast",
                                             "Maximise contrast for low-vision comfort"};
inline constexpr SwitchControl kReduceMotion{kReduceMotionKey, "reduce-motion", "Reduce motion",
                                             "Skip animations and transitions"};
inline constexpr SwitchControl kLargeCursor{kLargeCursorKey, "large-cursor", "Large cursor",
                                            "Enlarge the mouse pointer so it is easy to find"};
inline constexpr SwitchControl kCrosshair{kCrosshairKey, "pointer-crosshair", "Pointer crosshair",
                                          "Draw high-contrast guide lines through the pointer"};
inline constexpr SwitchControl kThickCaret{kThickCaretKey, "thick-text-caret",
                                           "Thicker text cursor",
                                           "Use a wider insertion caret in Mirn applications"};
inline constexpr SwitchControl kOnScreenKeyboard{
    kOnScreenKeyboardKey, "on-screen-keyboard", "On-screen keyboard",
    "Show the keyboard automatically for focused text fields"};
inline constexpr SwitchControl kStickyKeys{
    kStickyKeysKey, "sticky-keys", "Sticky keys",
    "Type shortcuts one key at a time instead of holding a chord"};
inline constexpr SwitchControl kSlowKeys{kSlowKeysKey, "slow-keys", "Slow keys",
                                         "Ignore brief, accidental key presses"};
inline constexpr SwitchControl kSwitchControl{
    kSwitchControlKey, "switch-control", "Switch control",
    "Translate a hardware switch pair into standard Tab and Enter actions"};
inline constexpr SwitchControl kScreenReader{kScreenReaderKey, "screen-reader", "Screen reader",
                                             "Read focused controls and live announcements aloud"};
inline constexpr SwitchControl kVisualAlerts{
    kVisualAlertsKey, "visual-alerts", "Visual alerts",
    "Flash a clear screen-edge alert when a notification arrives"};

// A choice has no description field; the catalogue makes one by joining its option labels.
struct ChoiceControl {
    std::string_view key;
    std::string_view action;
    std::string_view label;
};

inline constexpr ChoiceControl kTextSize{kTextSizeKey, "text-size", "Text size"};
// The action spells "colour" while the key spells "color"; each side must be used as written.
inline constexpr ChoiceControl kColorFilter{kColorFilterKey, "colour-filter", "Colour filter"};
inline constexpr ChoiceControl kMagnifier{kMagnifierKey, "magnifier", "Magnifier lens"};
inline constexpr ChoiceControl kCursorSize{kCursorSizeKey, "cursor-size", "Cursor size"};
inline constexpr ChoiceControl kSwitchKeys{kSwitchKeysKey, "switch-keys",
                                           "Switch keys (next / activate)"};
inline constexpr ChoiceControl kSwitchScan{kSwitchScanKey, "switch-scan", "Automatic scan"};
inline constexpr ChoiceControl kSpeechRate{kReaderRateKey, "speech-rate", "Speech rate"};
inline constexpr ChoiceControl kVoice{kReaderVoiceKey, "speech-voice", "Voice"};

}  // namespace settings::panes::accessibility
