/*
 * Keeps the pane's own copy of the appearance and accessibility preferences and mirrors it into
 * the settings document under the control keys. Each sync reads document changes back into that
 * copy and records any unmarked change as a press awaiting its bound action's answer. Answers are
 * queued by press_answered and handled in sync; once nothing waits, the stored preferences are
 * reloaded. A file watcher reloads them on change too, and seeding rewrites the document only
 * after a real difference.
 */
#include "panes/accessibility/accessibility_pane.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "log/log.hpp"
#include "panes/accessibility/accessibility_keys.hpp"
#include "panes/accessibility/accessibility_labels.hpp"
#include "panes/accessibility/accessibility_view.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"
#include "preferences/text_sizes.hpp"

namespace settings::panes::accessibility {
namespace {

// Replaces `stored` with `value` when they differ.
template <class T>
bool adopt(T value, T& stored) {
    // Returns whether anything changed, which read_back uses to decide whether the page needs
    // redrawing.
    if (value == stored) return false;
    stored = value;
    return true;
}

// The key of the page's control bound to the section's action `action`; none for another.
std::optional<std::string_view> key_of_action(std::string_view action) {
    // Switches are searched first, then choices, and the first control with a matching action
    // wins.
    for (const SwitchControl& control :
         {kHighContrast, kReduceMotion, kLargeCursor, kCrosshair, kThickCaret, kOnScreenKeyboard,
          kStickyKeys, kSlowKeys, kSwitchControl, kScreenReader, kVisualAlerts}) {
        if (control.action == action) return control.key;
    }
    for (const ChoiceControl& control : {kTextSize, kColorFilter, kMagnifier, kCursorSize,
                                         kSwitchKeys, kSwitchScan, kSpeechRate, kVoice}) {
        if (control.action == action) return control.key;
    }
    return std::nullopt;
}

}  // namespace

// The preferences are loaded once here. Afterwards the file watcher replaces them through
// follow_stored and seeds the document straight away.
AccessibilityPane::AccessibilityPane() : PreferencePane(Section::Accessibility) {
    Preferences prefs = load_preferences();
    appearance_ = std::move(prefs.appearance);
    accessibility_ = prefs.accessibility;
    follow_files(preferences_file(), [] { return load_preferences(); },
                 [this](Preferences stored) {
                     follow_stored(std::move(stored));
                     seed_now();
                 });
}

void AccessibilityPane::sync_state(mirn::toolkit::SyncContext&) {
    follow_stored_once_answered();
    seed_now();
    // The presses first: an answer told before the sync may be that of a press the document
    // shows only now.
    if (read_back()) state_changed();
    take_answers();
    // Run again after taking answers, so a press answered during this sync reloads the stored
    // preferences now rather than on the next sync.
    follow_stored_once_answered();
    // shown_waiting_ is the copy of the waiting keys the view draws; a redraw is requested only
    // when the set actually differs.
    if (pressed_ != shown_waiting_) {
        shown_waiting_ = pressed_;
        state_changed();
    }
}

void AccessibilityPane::press_answered(std::string_view resource, std::string_view action,
                                       const std::optional<std::string>& refusal) {
    // Answers for actions outside this section are dropped; the rest are queued for the next sync.
    if (key_of_action(action)) answers_.emplace_back(std::string(action), refusal);
}

void AccessibilityPane::take_answers() {
    // exchange empties the queue before the loop, so each answer is handled once.
    for (const auto& [action, refusal] : std::exchange(answers_, {})) {
        if (const std::optional<std::string_view> key = key_of_action(action)) {
            if (auto pressed = pressed_.find(*key); pressed != pressed_.end()) {
                pressed_.erase(pressed);
            }
        }
        // The refusal itself is said at the top of the page, naming the control.
        if (refusal) {
            mirn::log::warn(kSaveFailed, {{mirn::log::field::kOp, kSaveOp},
                                          {mirn::log::field::kError, *refusal}});
        }
        // Set even when the answered key was not waiting, so the next check still reloads the file
        // once nothing is pressed.
        answered_ = true;
    }
}

void AccessibilityPane::follow_stored_once_answered() {
    // Once no press of the page's waits any more, the page shows what the answers left
    // stored.
    if (!pressed_.empty()) return;
    // exchange clears the flag, so there is one reload for each batch of answers.
    if (!std::exchange(answered_, false)) return;
    follow_stored(load_preferences());
    seed_now();
}

void AccessibilityPane::seed_now() {
    if (!needs_seed_) return;
    seed();
    needs_seed_ = false;
}

void AccessibilityPane::follow_stored(Preferences prefs) {
    // When the preferences are equal, needs_seed_ stays unset, so the document is not rewritten.
    if (prefs.appearance == appearance_ && prefs.accessibility == accessibility_) return;
    appearance_ = std::move(prefs.appearance);
    accessibility_ = std::move(prefs.accessibility);
    needs_seed_ = true;
    state_changed();
}

void AccessibilityPane::seed() {
    mirn::collab::Document& doc = document();
    const AccessibilityPrefs& a = accessibility_;
    const std::pair<std::string_view, bool> flags[] = {
        {kHighContrastKey, appearance_.high_contrast},
        {kReduceMotionKey, appearance_.reduce_motion},
        {kLargeCursorKey, a.large_cursor},
        {kStickyKeysKey, a.sticky_keys},
        {kSlowKeysKey, a.slow_keys},
        {kOnScreenKeyboardKey, a.on_screen_keyboard},
        {kVisualAlertsKey, a.visual_alerts},
        {kScreenReaderKey, a.screen_reader},
        {kCrosshairKey, a.cursor_crosshair},
        {kThickCaretKey, a.thick_text_caret},
        {kSwitchControlKey, a.switch_control},
    };
    for (const auto& [key, value] : flags) seed_setting(doc, key, value);
    const std::pair<std::string_view, std::string_view> labels[] = {
        {kTextSizeKey, text_size_label(appearance_.text_scale)},
        {kCursorSizeKey, cursor_size_label(a.cursor_size)},
        {kColorFilterKey, color_filter_label(a.color_filter)},
        {kMagnifierKey, magnifier_label(a.magnifier_zoom)},
        {kSwitchKeysKey, switch_key_pair_label(a.switch_key_pair)},
        {kSwitchScanKey, switch_scan_label(a.switch_scan_ms)},
        {kReaderRateKey, speech_rate_label(a.screen_reader_rate)},
        {kReaderVoiceKey, screen_reader_voice_label(a.screen_reader_voice)},
    };
    for (const auto& [key, label] : labels) {
        seed_setting(doc, key, label);
        // Keeps the label just seeded as the last one seen for this key; read_choice compares
        // later document text against it.
        choice_seen_.insert_or_assign(std::string(key), std::string(label));
    }
}

void AccessibilityPane::note_press(std::string_view key, bool saved) {
    // A setting action reaches the document marked once its value is saved. A change without
    // the mark is the person's press: the action its control is bound to saves it and answers
    // it. Saved here as well, one press made two saves, and another program taking the lock
    // between them could leave one landed and the other refused.
    if (!saved) pressed_.insert(std::string(key));
}

bool AccessibilityPane::read_flag(std::string_view key, bool& stored) {
    // The saved mark is checked before the change is taken, so note_press can tell a person's
    // press from an action's saved write.
    const bool saved = is_setting_unapplied(document(), key);
    const std::optional<bool> changed = take_setting_change(document(), key, stored);
    if (changed) note_press(key, saved);
    // A change equal to the stored value still counts as a press, but adopt returns false, so no
    // redraw is requested.
    return changed && adopt(*changed, stored);
}

std::optional<std::string> AccessibilityPane::read_choice(std::string_view key) {
    const auto seen = choice_seen_.find(key);
    // A key never seen before is compared against an empty string.
    const std::string last = seen != choice_seen_.end() ? seen->second : std::string();
    const bool saved = is_setting_unapplied(document(), key);
    std::optional<std::string> text = take_setting_change(document(), key, last);
    if (text) {
        choice_seen_.insert_or_assign(std::string(key), *text);
        note_press(key, saved);
    }
    return text;
}

bool AccessibilityPane::read_back() {
    AccessibilityPrefs& a = accessibility_;
    bool changed = false;
    changed = read_flag(kHighContrastKey, appearance_.high_contrast) || changed;
    changed = read_flag(kReduceMotionKey, appearance_.reduce_motion) || changed;
    if (auto text = read_choice(kTextSizeKey)) {
        // The scale is a double, so it is compared within epsilon. Text that names no size leaves
        // the scale unchanged.
        const std::optional<double> scale = text_size_from_label(*text);
        if (scale &&
            std::abs(*scale - appearance_.text_scale) > std::numeric_limits<double>::epsilon()) {
            appearance_.text_scale = *scale;
            changed = true;
        }
    }
    const std::pair<std::string_view, bool*> flags[] = {
        {kLargeCursorKey, &a.large_cursor},     {kStickyKeysKey, &a.sticky_keys},
        {kSlowKeysKey, &a.slow_keys},           {kOnScreenKeyboardKey, &a.on_screen_keyboard},
        {kVisualAlertsKey, &a.visual_alerts},   {kScreenReaderKey, &a.screen_reader},
        {kCrosshairKey, &a.cursor_crosshair},   {kThickCaretKey, &a.thick_text_caret},
        {kSwitchControlKey, &a.switch_control},
    };
    // Putting "|| changed" last makes read_flag run for every key instead of being skipped by
    // short-circuiting.
    for (const auto& [key, stored] : flags) changed = read_flag(key, *stored) || changed;
    if (auto text = read_choice(kSwitchKeysKey)) {
        if (auto pair = switch_key_pair_from_label(*text))
            changed = adopt(*pair, a.switch_key_pair) || changed;
    }
    if (auto text = read_choice(kSwitchScanKey)) {
        if (auto value = switch_scan_from_label(*text))
            changed = adopt(*value, a.switch_scan_ms) || changed;
    }
    if (auto text = read_choice(kColorFilterKey)) {
        if (auto filter = color_filter_from_label(*text))
            changed = adopt(*filter, a.color_filter) || changed;
    }
    if (auto text = read_choice(kMagnifierKey)) {
        if (auto value = magnifier_from_label(*text))
            changed = adopt(*value, a.magnifier_zoom) || changed;
    }
    if (auto text = read_choice(kReaderRateKey)) {
        if (auto value = speech_rate_from_label(*text))
            changed = adopt(*value, a.screen_reader_rate) || changed;
    }
    if (auto text = read_choice(kReaderVoiceKey)) {
        if (auto voice = screen_reader_voice_from_label(*text)) {
            changed = adopt(*voice, a.screen_reader_voice) || changed;
        }
    }
    if (auto text = read_choice(kCursorSizeKey)) {
        if (auto size = cursor_size_from_label(*text))
            changed = adopt(*size, a.cursor_size) || changed;
    }
    return changed;
}

mirn::toolkit::WidgetBox AccessibilityPane::view() const {
    // The view draws shown_waiting_, the waiting set as of the last sync, rather than pressed_.
    return accessibility_page(appearance_, accessibility_, document(), shown_waiting_);
}

// The pane inputs are not used.
mirn::toolkit::WidgetBox make_pane(const PaneInputs&) {
    return std::make_unique<AccessibilityPane>();
}

}  // namespace settings::panes::accessibility
