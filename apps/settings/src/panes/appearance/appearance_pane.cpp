/*
 * Keeps two copies of the appearance preferences: prefs_, which the controls show and edit, and
 * in_force_, what is stored and what the preview theme is drawn from. Each sync delivers finished
 * saves, reads every control back through the setting sync, and when a value changed queues a save
 * of the before and after values through saves_. An answer sets answered_, and follow_stored
 * reloads the file only once no save is pending. Changes made to the file by other programs arrive
 * through adopt, which announces the values again.
 */
#include "panes/appearance/appearance_pane.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "log/log.hpp"
#include "panes/appearance/appearance_keys.hpp"
#include "panes/appearance/appearance_themes.hpp"
#include "panes/appearance/appearance_view.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"
#include "preferences/text_sizes.hpp"

namespace settings::panes::appearance {
namespace {

using mirn::collab::ObjId;
using mirn::collab::ScalarValue;

// For "appearance.theme" this gives "appearance.theme.edit", the key a control is bound to.
std::string edit_key(std::string_view key) { return std::string(key) + std::string(kEditSuffix); }

actions::SettingsAction set_text(std::string_view key, std::string value) {
    return actions::setting::SetSetting{std::string(key),
                                        actions::setting_value::Text{std::move(value)}};
}

actions::SettingsAction set_flag(std::string_view key, bool value) {
    return actions::setting::SetSetting{std::string(key), actions::setting_value::Bool{value}};
}

// A scale picked by its label replaces the stored one only when it is another scale.
bool adopt_scale(std::optional<double> picked, double& stored) {
    // A picked 1.25 against a stored 1.25 compares within epsilon and nothing changes; a picked
    // 1.1 over a stored 1.0 stores 1.1 and reports a change.
    if (!picked || std::abs(*picked - stored) <= std::numeric_limits<double>::epsilon()) {
        return false;
    }
    stored = *picked;
    return true;
}

}  // namespace

// in_force_ starts equal to prefs_ because no change is waiting for a save yet.
AppearancePane::AppearancePane()
    : PreferencePane(Section::Appearance),
      prefs_(load_preferences().appearance),
      in_force_(prefs_) {
    // The file's changes are reloaded with load_preferences and handed to adopt.
    follow_files(preferences_file(), [] { return load_preferences(); },
                 [this](Preferences stored) { adopt(std::move(stored)); });
}

// Built from in_force_, so the window keeps the stored look while a control's change waits for its
// save.
std::shared_ptr<const mirn::toolkit::Theme> AppearancePane::theme_override() const {
    return std::make_shared<const mirn::ui::theme::Theme>(preview_theme(in_force_));
}

void AppearancePane::sync_state(mirn::toolkit::SyncContext&) {
    // Finished saves are delivered first so their answers, through saved, can set answered_ before
    // follow_stored looks at it.
    saves_.deliver();
    follow_stored();
    // The constructor announces nothing; needs_seed_ makes the first sync do it, once.
    if (needs_seed_) {
        announce();
        needs_seed_ = false;
    }
    // save compares against this copy to tell which members moved.
    const AppearancePrefs before = prefs_;
    bool changed = false;
    if (auto theme = sync_setting_control(kThemeKey, prefs_.theme)) {
        if (is_theme_choice(*theme)) {
            prefs_.theme = std::move(*theme);
            changed = true;
        } else {
            // A theme text that is no known choice is not adopted: the pane's own theme is written
            // back to the key and its control.
            restore_text(kThemeKey, prefs_.theme);
        }
    }
    // The call stands before the || so each scale is synced even after an earlier control already
    // changed.
    changed = sync_scale(kTextSizeKey, kTextSizes, prefs_.text_scale) || changed;
    changed = sync_scale(kUiScaleKey, kUiScales, prefs_.ui_scale) || changed;
    if (auto on = sync_setting_control(kHighContrastKey, prefs_.high_contrast)) {
        prefs_.high_contrast = *on;
        changed = true;
    }
    if (auto on = sync_setting_control(kReduceMotionKey, prefs_.reduce_motion)) {
        prefs_.reduce_motion = *on;
        changed = true;
    }
    if (changed) {
        save(before);
        state_changed();
    }
    // A save made at once has answered already.
    follow_stored();
    // The pane reports waiting while any of its saves has not answered.
    set_waiting(saves_.pending());
}

void AppearancePane::follow_stored() {
    // While a save waits, reloading would put stored values over the page's unsaved change;
    // answered_ is cleared as it is read, so one round of answers brings one reload.
    if (saves_.pending()) return;
    if (!std::exchange(answered_, false)) return;
    adopt(load_preferences());
}

void AppearancePane::announce() {
    mirn::collab::Document& doc = document();
    const std::pair<std::string_view, std::string> texts[] = {
        {kThemeKey, prefs_.theme},
        {kTextSizeKey, std::string(text_size_label(prefs_.text_scale))},
        {kUiScaleKey, std::string(ui_scale_label(prefs_.ui_scale))},
    };
    for (const auto& [key, value] : texts) {
        // A key a setting action left unapplied keeps that action's value; only the other keys get
        // the pane's value dispatched.
        if (!is_setting_unapplied(doc, key)) dispatch_setting(set_text(key, value));
        // A choice left by an earlier page would read as the person's; the list shows the
        // pane's label until the person picks.
        (void)doc.put(ObjId::root(), edit_key(key), ScalarValue(mirn::collab::Null{}));
    }
    const std::pair<std::string_view, bool> flags[] = {
        {kHighContrastKey, prefs_.high_contrast},
        {kReduceMotionKey, prefs_.reduce_motion},
    };
    // The toggles' controls get the pane's own flag rather than null, so they show the current
    // state at once.
    for (const auto& [key, value] : flags) {
        if (!is_setting_unapplied(doc, key)) dispatch_setting(set_flag(key, value));
        (void)doc.put(ObjId::root(), edit_key(key), ScalarValue(value));
    }
}

bool AppearancePane::sync_scale(std::string_view key, std::span<const ScaleChoice> choices,
                                double& stored) {
    const std::string shown(nearest_scale_label(choices, stored));
    const std::optional<std::string> label = sync_setting_control(key, shown);
    if (!label) return false;
    const std::optional<double> scale = scale_from_label(choices, *label);
    // A text naming no choice is replaced by the label the pane shows for the stored scale.
    if (!scale) {
        restore_text(key, shown);
        return false;
    }
    // Even a valid label changes nothing when it names the scale already stored.
    return adopt_scale(scale, stored);
}

void AppearancePane::restore_text(std::string_view key, const std::string& current) {
    mirn::collab::Document& doc = document();
    (void)doc.put(ObjId::root(), key, ScalarValue(current));
    (void)doc.put(ObjId::root(), edit_key(key), ScalarValue(current));
}

void AppearancePane::save(const AppearancePrefs& before) {
    // before and a copy of prefs_ are captured by value, so later edits to prefs_ do not alter the
    // save already queued.
    saves_.run_answering(
        setting_save_began(),
        [before, after = prefs_] { return save_section_change(before, after); },
        [this](const std::expected<Preferences, std::string>& result) { saved(result); });
}

void AppearancePane::saved(const std::expected<Preferences, std::string>& result) {
    // What is stored is shown once every save of the page's has answered: a save that landed
    // while another waits would otherwise take the waiting change off the page.
    answered_ = true;
    // Only on success does in_force_, and so the preview, take the stored appearance; prefs_ is
    // left for follow_stored.
    if (result) {
        in_force_ = result->appearance;
        state_changed();
        return;
    }
    mirn::log::warn(kSaveFailed,
                    {{mirn::log::field::kOp, kSaveOp}, {mirn::log::field::kError, result.error()}});
    // "Not saved" holds for the changes made after it too: nothing of them lands later.
    saves_.withdraw_waiting();
    state_changed();
}

void AppearancePane::adopt(Preferences stored) {
    // The page follows the store, whose other members another program may have changed.
    if (stored.appearance == prefs_ && stored.appearance == in_force_) return;
    // Both copies take the stored values, dropping any control value not yet saved, and announce
    // puts them into the document.
    in_force_ = stored.appearance;
    prefs_ = std::move(stored.appearance);
    announce();
    state_changed();
}

mirn::toolkit::WidgetBox AppearancePane::view() const {
    return appearance_page(prefs_, in_force_, document());
}

// The inputs are unused: the pane loads its own preferences.
mirn::toolkit::WidgetBox make_pane(const PaneInputs&) { return std::make_unique<AppearancePane>(); }

}  // namespace settings::panes::appearance
