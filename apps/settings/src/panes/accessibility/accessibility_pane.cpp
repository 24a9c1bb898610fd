#include "panes/accessibility/accessibility_pane.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "log/log.hpp"
#include "panes/accessibility/accessibility_keys.hpp"
#include "panes/accessibility/accessibility_labels.hpp"
#include "panes/accessibility/accessibility_view.hpp"
#include "panes/kit/save_notice.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"
#include "preferences/text_sizes.hpp"

namespace settings::panes::accessibility {
namespace {

// Replaces `stored` with `value` when they differ.
template <class T>
bool adopt(T value, T& stored) {
    if (value == stored) return false;
    stored = value;
    return true;
}

}  // namespace

AccessibilityPane::AccessibilityPane() : PreferencePane(Section::Accessibility) {
    Preferences prefs = load_preferences();
    appearance_ = std::move(prefs.appearance);
    accessibility_ = prefs.accessibility;
}

void AccessibilityPane::sync_state(mirn::toolkit::SyncContext&) {
    // The answers first: what they bring back to the page is no change of the person's.
    saves_.deliver();
    follow_stored_once_answered();
    if (needs_seed_) {
        seed();
        needs_seed_ = false;
    }
    const AppearancePrefs appearance_before = appearance_;
    const AccessibilityPrefs accessibility_before = accessibility_;
    if (read_back()) {
        save(appearance_before, accessibility_before);
        state_changed();
    }
    // A save made at once has answered already.
    follow_stored_once_answered();
    set_waiting(saves_.pending());
    if (saves_.pending() != shown_waiting_) {
        shown_waiting_ = saves_.pending();
        state_changed();
    }
}

void AccessibilityPane::follow_stored_once_answered() {
    // A change of the file seen while a save of the page's waits is looked at once nothing
    // waits any more, rather than passed over.
    if (saves_.pending()) return;
    if (!std::exchange(answered_, false) && !stored_.changed()) return;
    follow_stored();
    // The controls follow now: the answer may arrive at the end of a sync, and an idle window
    // has no next one to seed them.
    if (needs_seed_) {
        seed();
        needs_seed_ = false;
    }
}

void AccessibilityPane::follow_stored() {
    Preferences prefs = load_preferences();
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
        choice_seen_.insert_or_assign(std::string(key), std::string(label));
    }
}

bool AccessibilityPane::read_flag(std::string_view key, bool& stored) {
    const std::optional<bool> changed = take_setting_change(document(), key, stored);
    return changed && adopt(*changed, stored);
}

std::optional<std::string> AccessibilityPane::read_choice(std::string_view key) {
    const auto seen = choice_seen_.find(key);
    const std::string last = seen != choice_seen_.end() ? seen->second : std::string();
    std::optional<std::string> text = take_setting_change(document(), key, last);
    if (text) choice_seen_.insert_or_assign(std::string(key), *text);
    return text;
}

bool AccessibilityPane::read_back() {
    AccessibilityPrefs& a = accessibility_;
    bool changed = false;
    changed = read_flag(kHighContrastKey, appearance_.high_contrast) || changed;
    changed = read_flag(kReduceMotionKey, appearance_.reduce_motion) || changed;
    if (auto text = read_choice(kTextSizeKey)) {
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

void AccessibilityPane::save(const AppearancePrefs& appearance_before,
                             const AccessibilityPrefs& accessibility_before) {
    // Another writer may have changed other members since the pane read them: only the members
    // this change set are replaced. While another program holds the preferences, the save
    // waits on the settings store's writer, never here.
    saves_.run(
        [appearance_before, appearance = appearance_, accessibility_before,
         accessibility = accessibility_] {
            auto saved = save_section_change(appearance_before, appearance);
            if (saved) saved = save_section_change(accessibility_before, accessibility);
            return saved;
        },
        [this](const std::expected<Preferences, std::string>& saved) {
            // What is stored is shown once every save of the page's has answered: a save that
            // landed while another waits would otherwise take the waiting change off the page.
            answered_ = true;
            if (saved) {
                if (save_error_) state_changed();
                save_error_.reset();
                return;
            }
            mirn::log::warn(kSaveFailed, {{mirn::log::field::kOp, kSaveOp},
                                          {mirn::log::field::kError, saved.error()}});
            // "Not saved" holds for the changes made after it too: nothing of them lands later,
            // and nothing of them stays shown.
            saves_.withdraw_waiting();
            save_error_ = not_saved_text(saved.error());
            state_changed();
        });
}

mirn::toolkit::WidgetBox AccessibilityPane::view() const {
    return accessibility_page(appearance_, accessibility_, document(), save_error_,
                              shown_waiting_);
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs&) {
    return std::make_unique<AccessibilityPane>();
}

}  // namespace settings::panes::accessibility
