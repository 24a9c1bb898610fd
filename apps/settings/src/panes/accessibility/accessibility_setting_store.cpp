/*
 * Turns a setting value sent from outside into a change of the stored preferences and saves it. A
 * flag value is matched by key against two tables of pointers to bool members: one writes the
 * shared appearance section and the other the accessibility section. A text value is parsed by the
 * label reader of its choice key. The change found goes to save_setting_change with the label the
 * page shows, so an answer names the control rather than the key. A key that matches nothing gives
 * an empty answer, while a text no reader can parse for a known choice key is refused.
 */
#include "panes/accessibility/accessibility_setting_store.hpp"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>

#include "panes/accessibility/accessibility_keys.hpp"
#include "panes/accessibility/accessibility_labels.hpp"
#include "preferences/text_sizes.hpp"

namespace settings::panes::accessibility {
namespace {

using PreferenceChange = std::function<void(Preferences&)>;

// Returns a change that writes `on` into the bool member the key names, or nothing for a key that
// is no switch of the section. High contrast and reduced motion are members of the appearance
// section, so a press on them changes the same value the Appearance pane reads.
std::optional<PreferenceChange> flag_change(std::string_view key, bool on) {
    const std::pair<std::string_view, bool AppearancePrefs::*> appearance_flags[] = {
        {kHighContrastKey, &AppearancePrefs::high_contrast},
        {kReduceMotionKey, &AppearancePrefs::reduce_motion},
    };
    // Keys are compared as text, so each table is searched in order and the first match wins; the
    // member pointer and flag are captured by copy so the change can run later.
    for (const auto& [flag_key, member] : appearance_flags) {
        if (key == flag_key) return [member, on](Preferences& p) { p.appearance.*member = on; };
    }
    const std::pair<std::string_view, bool AccessibilityPrefs::*> flags[] = {
        {kLargeCursorKey, &AccessibilityPrefs::large_cursor},
        {kStickyKeysKey, &AccessibilityPrefs::sticky_keys},
        {kSlowKeysKey, &AccessibilityPrefs::slow_keys},
        {kOnScreenKeyboardKey, &AccessibilityPrefs::on_screen_keyboard},
        {kVisualAlertsKey, &AccessibilityPrefs::visual_alerts},
        {kScreenReaderKey, &AccessibilityPrefs::screen_reader},
        {kCrosshairKey, &AccessibilityPrefs::cursor_crosshair},
        {kThickCaretKey, &AccessibilityPrefs::thick_text_caret},
        {kSwitchControlKey, &AccessibilityPrefs::switch_control},
    };
    for (const auto& [flag_key, member] : flags) {
        if (key == flag_key) return [member, on](Preferences& p) { p.accessibility.*member = on; };
    }
    return std::nullopt;
}

// The change a choice's label stands for, read as the page reads it.
std::optional<PreferenceChange> choice_change(std::string_view key, std::string_view text) {
    // Each branch parses `text` with that choice's own label reader, so only a label that reader
    // knows gives a change. The parsed value is copied into the lambda, so the change does not
    // depend on `text` outliving this call.
    if (key == kTextSizeKey) {
        if (auto scale = text_size_from_label(text)) {
            return [scale = *scale](Preferences& p) { p.appearance.text_scale = scale; };
        }
    } else if (key == kCursorSizeKey) {
        if (auto size = cursor_size_from_label(text)) {
            return [size = *size](Preferences& p) { p.accessibility.cursor_size = size; };
        }
    } else if (key == kColorFilterKey) {
        if (auto filter = color_filter_from_label(text)) {
            return [filter = *filter](Preferences& p) { p.accessibility.color_filter = filter; };
        }
    } else if (key == kSwitchKeysKey) {
        if (auto pair = switch_key_pair_from_label(text)) {
            return [pair = *pair](Preferences& p) { p.accessibility.switch_key_pair = pair; };
        }
    } else if (key == kReaderVoiceKey) {
        if (auto voice = screen_reader_voice_from_label(text)) {
            return
                [voice = *voice](Preferences& p) { p.accessibility.screen_reader_voice = voice; };
        }
    } else if (key == kMagnifierKey) {
        if (auto zoom = magnifier_from_label(text)) {
            return [zoom = *zoom](Preferences& p) { p.accessibility.magnifier_zoom = zoom; };
        }
    } else if (key == kSwitchScanKey) {
        if (auto ms = switch_scan_from_label(text)) {
            return [ms = *ms](Preferences& p) { p.accessibility.switch_scan_ms = ms; };
        }
    } else if (key == kReaderRateKey) {
        if (auto rate = speech_rate_from_label(text)) {
            return [rate = *rate](Preferences& p) { p.accessibility.screen_reader_rate = rate; };
        }
    }
    // Reached for a key that is no choice, and also for a choice key whose text does not parse.
    return std::nullopt;
}

// The label the page shows the setting `key` under, which names it in a refusal: a press of the
// page's control is answered as the page says it, never by a key the person never sees.
std::string_view setting_label(std::string_view key) {
    // Searches the switches and then the choices, returning the first control whose key matches; a
    // key found in neither is named by itself.
    for (const SwitchControl& control :
         {kHighContrast, kReduceMotion, kLargeCursor, kCrosshair, kThickCaret, kOnScreenKeyboard,
          kStickyKeys, kSlowKeys, kSwitchControl, kScreenReader, kVisualAlerts}) {
        if (control.key == key) return control.label;
    }
    for (const ChoiceControl& control : {kTextSize, kColorFilter, kMagnifier, kCursorSize,
                                         kSwitchKeys, kSwitchScan, kSpeechRate, kVoice}) {
        if (control.key == key) return control.label;
    }
    return key;
}

// Every text the section takes names one of a setting's choices.
bool is_choice_key(std::string_view key) {
    // The eight keys whose value is a label. A text for any other key finds no choice_change, is
    // not refused and falls through to the empty answer.
    constexpr std::string_view kChoiceKeys[] = {
        kTextSizeKey,    kCursorSizeKey, kColorFilterKey, kSwitchKeysKey,
        kReaderVoiceKey, kMagnifierKey,  kSwitchScanKey,  kReaderRateKey,
    };
    return std::ranges::find(kChoiceKeys, key) != std::end(kChoiceKeys);
}

}  // namespace

SettingSaveAnswer store_accessibility_setting(std::string_view key,
                                              const actions::SettingValue& value) {
    std::optional<PreferenceChange> change;
    // When the value also carries text, the result of choice_change below replaces whatever
    // flag_change gave.
    if (const std::optional<bool> flag = setting_flag(value)) change = flag_change(key, *flag);
    if (const std::optional<std::string_view> text = setting_text(value)) {
        change = choice_change(key, *text);
        // A text that names none of the choices is refused: nothing could apply it.
        if (!change && is_choice_key(key)) return setting_refused(key);
    }
    // A key of no known switch or choice gets an empty answer rather than a refusal.
    if (!change) return std::nullopt;
    // Saves the change under `key`, passing the label the page shows so that the answer names the
    // setting as the person sees it.
    return save_setting_change(key, *change, setting_label(key));
}

}  // namespace settings::panes::accessibility
