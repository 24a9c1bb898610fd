/*
 * Holds the Notifications section's preferences in memory, mirrors them into the control document
 * and turns each change found there at a sync into one save. The constructor reads the
 * preferences, lists the applications and builds one AppControls per listing. The first
 * sync_state, or a followed file change, calls seed to write every value into the document. Each
 * later sync reads global controls from their edit keys and application controls from their own
 * keys, updates prefs_ and saves. save hands a before/after pair to saves_; saved either records
 * the stored result in in_force_ or reloads the stored section and seeds it again.
 */
#include "panes/notifications/notifications_pane.hpp"

#include <memory>
#include <utility>

#include "log/log.hpp"
#include "panes/notifications/notification_labels.hpp"
#include "panes/notifications/notifications_view.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"

namespace settings::panes::notifications {
namespace {

using mirn::collab::ObjId;
using mirn::collab::ScalarValue;
using mirn::settings_store::notification_policy::AppNotificationRule;

// Global controls are bound to the setting key plus kEditSuffix, the same key the view's edit_of
// builds, so seed and restore_text write both the key and this one.
std::string edit_key(std::string_view key) { return std::string(key) + std::string(kEditSuffix); }

// Any field name other than banners, previews or sounds falls through to badges; the callers shown
// pass only names taken from kAspectFields.
std::optional<bool>& aspect_of(AppNotificationRule& rule, std::string_view field) {
    if (field == "banners") return rule.banners;
    if (field == "previews") return rule.previews;
    if (field == "sounds") return rule.sounds;
    return rule.badges;
}

}  // namespace

// prefs_ is declared before saved_prefs_ and in_force_, so both start as copies of the loaded
// section; app_controls_ is filled in the body, index-aligned with apps_.
NotificationsPane::NotificationsPane()
    : prefs_(load_preferences().notifications),
      saved_prefs_(prefs_),
      in_force_(prefs_),
      apps_(scan_app_candidates(prefs_.per_app)),
      sound_backend_(mirn::media::notification_sound::sound_backend()) {
    // One time is taken for the whole loop, so every application's mute label is computed against
    // the same instant.
    const std::int64_t now = notification_now();
    // app_controls_[i] must describe apps_[i]: seed, sync_app and follow_global_choices index both
    // with the same i.
    app_controls_.reserve(apps_.size());
    for (const AppListing& app : apps_) {
        AppControls& controls = app_controls_.emplace_back();
        for (std::size_t i = 0; i < kAspectFields.size(); ++i) {
            // aspect_keys[i] is built from kAspectFields[i], which keeps the array in that order
            // for every loop over f.
            controls.aspect_keys[i] = notification_app_control_id(app.id, kAspectFields[i]);
        }
        controls.priority_key = notification_app_control_id(app.id, kPriorityField);
        controls.contacts_key = notification_app_control_id(app.id, kPriorityContactsField);
        controls.mute_key = notification_app_control_id(app.id, kMuteField);
        // find rather than operator[]: construction adds no rule, and an application without one
        // gets the label for no mute.
        const auto rule = prefs_.per_app.find(app.id);
        const std::optional<std::int64_t> until =
            rule == prefs_.per_app.end() ? std::nullopt : rule->second.muted_until;
        controls.mute_label = mute_label(until, now);
    }
    // What another program stores is shown once the page's own saves have answered.
    follow_files(preferences_file(), [] { return load_preferences().notifications; },
                 [this](NotificationPrefs stored) { follow_stored_and_seed(std::move(stored)); });
}

// A global setting goes under its key and its edit key, so the setting and its toggle start equal.
// A per-application key is skipped when is_setting_unapplied reports a value waiting there; the
// application is then marked in the returned vector, so the following sync applies that value
// instead of the seed overwriting it.
std::vector<bool> NotificationsPane::seed() {
    mirn::collab::Document& doc = document();
    const auto seed_both = [&](std::string_view key, auto value) {
        seed_setting(doc, key, value);
        (void)doc.put(ObjId::root(), edit_key(key), ScalarValue(value));
    };
    seed_both(kDndKey, prefs_.do_not_disturb);
    seed_both(kBannersKey, prefs_.show_banners);
    seed_both(kPreviewsKey, prefs_.show_previews);
    seed_both(kSoundsKey, prefs_.play_sounds);
    seed_both(kLockScreenKey, prefs_.show_on_lock_screen);
    seed_both(kBadgesKey, prefs_.show_badges);
    seed_both(kFocusEnabledKey, prefs_.focus.enabled);
    // Focus times and days are numbers in the preferences but labels in the document; sync_state
    // turns labels back with focus_time_minute and focus_days_mask.
    seed_both(kFocusStartKey, std::string(focus_time_label(prefs_.focus.start_minute)));
    seed_both(kFocusEndKey, std::string(focus_time_label(prefs_.focus.end_minute)));
    seed_both(kFocusDaysKey, std::string(focus_days_label(prefs_.focus.weekdays)));
    std::vector<bool> outside(apps_.size(), false);
    for (std::size_t i = 0; i < apps_.size(); ++i) {
        AppControls& controls = app_controls_[i];
        // Every listed application gets a rule.
        const AppNotificationRule& rule = prefs_.per_app[apps_[i].id];
        const auto seed_key = [&](const std::string& key, auto value) {
            if (is_setting_unapplied(doc, key)) {
                outside[i] = true;
                return;
            }
            seed_setting(doc, key, value);
        };
        for (std::size_t f = 0; f < kAspectFields.size(); ++f) {
            // seen is set even when seed_key skipped the key, so a waiting value that differs from
            // it counts as a move in sync_app.
            const bool value = effective_aspect(prefs_, &rule, kAspectFields[f]);
            seed_key(controls.aspect_keys[f], value);
            controls.seen[f] = value;
        }
        seed_key(controls.priority_key, rule.priority);
        seed_key(controls.contacts_key, rule.priority_contacts);
        seed_key(controls.mute_key, std::string_view(controls.mute_label));
    }
    return outside;
}

void NotificationsPane::sync_state(mirn::toolkit::SyncContext&) {
    // Answered saves are delivered before any control is read, and the waiting state is set again
    // after this sync's own save.
    saves_.deliver();
    set_waiting(saves_.pending());
    // Right after the seed, only the applications with a value from outside can have changed.
    std::optional<std::vector<bool>> outside;
    // outside is filled only on the sync that seeds; left empty, it makes every application be
    // checked below.
    if (needs_seed_) {
        outside = seed();
        needs_seed_ = false;
    }
    bool dirty = false;
    if (auto on = sync_setting_control(kDndKey, prefs_.do_not_disturb)) {
        prefs_.do_not_disturb = *on;
        dirty = true;
    }
    // A days label that focus_days_mask cannot read is not saved; restore_text writes the current
    // label back into both keys.
    if (auto days = sync_setting_control(kFocusDaysKey, focus_days_label(prefs_.focus.weekdays))) {
        if (auto mask = focus_days_mask(*days)) {
            prefs_.focus.weekdays = *mask;
            prefs_.unreadable_focus.reset();
            dirty = true;
        } else {
            restore_text(kFocusDaysKey, focus_days_label(prefs_.focus.weekdays));
        }
    }
    const std::int64_t now = notification_now();
    for (std::size_t i = 0; i < apps_.size(); ++i) {
        // sync_app is evaluated before dirty so the || cannot skip it once dirty is already true.
        if (!outside || (*outside)[i]) dirty = sync_app(i, now) || dirty;
    }

    // Only these five flags can move per-application toggles; do_not_disturb and the focus fields
    // are handled apart and never call follow_global_choices.
    const std::pair<std::string_view, bool NotificationPrefs::*> flags[] = {
        {kBannersKey, &NotificationPrefs::show_banners},
        {kPreviewsKey, &NotificationPrefs::show_previews},
        {kSoundsKey, &NotificationPrefs::play_sounds},
        {kLockScreenKey, &NotificationPrefs::show_on_lock_screen},
        {kBadgesKey, &NotificationPrefs::show_badges},
    };
    bool global_changed = false;
    for (const auto& [key, member] : flags) {
        if (auto on = sync_setting_control(key, prefs_.*member)) {
            prefs_.*member = *on;
            global_changed = true;
        }
    }
    // Applications without their own choice show the global value, so their toggles are moved to
    // it after any of these flags changes.
    if (global_changed) {
        follow_global_choices();
        dirty = true;
    }
    if (auto on = sync_setting_control(kFocusEnabledKey, prefs_.focus.enabled)) {
        prefs_.focus.enabled = *on;
        prefs_.unreadable_focus.reset();
        dirty = true;
    }
    const std::pair<std::string_view,
                    std::uint16_t mirn::settings_store::notification_policy::FocusSchedule::*>
        times[] = {
            {kFocusStartKey,
             &mirn::settings_store::notification_policy::FocusSchedule::start_minute},
            {kFocusEndKey, &mirn::settings_store::notification_policy::FocusSchedule::end_minute},
        };
    for (const auto& [key, member] : times) {
        if (auto label = sync_setting_control(key, focus_time_label(prefs_.focus.*member))) {
            if (auto minute = focus_time_minute(*label)) {
                prefs_.focus.*member = *minute;
                prefs_.unreadable_focus.reset();
                dirty = true;
            } else {
                restore_text(key, focus_time_label(prefs_.focus.*member));
            }
        }
    }
    // All the changes found in one sync go into a single save.
    if (dirty) {
        save();
        state_changed();
    }
    app_edits_.clear();
    set_waiting(saves_.pending());
}

bool NotificationsPane::sync_app(std::size_t index, std::int64_t now) {
    mirn::collab::Document& doc = document();
    AppControls& controls = app_controls_[index];
    AppNotificationRule& rule = prefs_.per_app[apps_[index].id];
    bool dirty = false;
    for (std::size_t f = 0; f < kAspectFields.size(); ++f) {
        const std::string& key = controls.aspect_keys[f];
        std::optional<bool>& seen = controls.seen[f];
        const std::uint8_t value = doc_bool(doc, ObjId::root(), key);
        // With no value under the key, the change is still taken against the last seen value, or
        // false if none was seen, and the aspect is left as it is.
        if (value == kDocAbsent) {
            (void)take_setting_change(doc, key, seen.value_or(false));
            continue;
        }
        const bool on = value == kDocTrue;
        (void)take_setting_change(doc, key, on);
        if (seen == on) continue;
        seen = on;
        // Once touched, the aspect stays the application's own choice.
        std::optional<bool>& choice = aspect_of(rule, kAspectFields[f]);
        if (choice == on) continue;
        choice = on;
        app_edits_.push_back(key);
        dirty = true;
    }
    const std::pair<const std::string*, bool AppNotificationRule::*> flags[] = {
        {&controls.priority_key, &AppNotificationRule::priority},
        {&controls.contacts_key, &AppNotificationRule::priority_contacts},
    };
    // Member pointers let one loop handle both priority flags, each compared with the rule itself,
    // since neither follows a global choice.
    for (const auto& [key, member] : flags) {
        if (auto on = take_setting_change(doc, *key, rule.*member)) {
            rule.*member = *on;
            app_edits_.push_back(*key);
            dirty = true;
        }
    }

    const auto picked = take_setting_change(doc, controls.mute_key, controls.mute_label);
    // A mute label that mute_seconds cannot read leaves the rule and mute_label unchanged and
    // returns only what the toggles found.
    if (!picked) return dirty;
    const std::optional<std::int64_t> seconds = mute_seconds(*picked);
    if (!seconds) return dirty;
    // The mute runs from now, the single time taken for this sync.
    rule.muted_until = muted_until_after(now, *seconds);
    controls.mute_label = *picked;
    app_edits_.push_back(controls.mute_key);
    return true;
}

// Touches only aspects with no choice of their own, and writes only where the effective value
// differs from seen. No key is added to app_edits_, so the application does not take the value as
// its own choice.
void NotificationsPane::follow_global_choices() {
    mirn::collab::Document& doc = document();
    for (std::size_t i = 0; i < apps_.size(); ++i) {
        AppControls& controls = app_controls_[i];
        AppNotificationRule& rule = prefs_.per_app[apps_[i].id];
        for (std::size_t f = 0; f < kAspectFields.size(); ++f) {
            if (aspect_of(rule, kAspectFields[f])) continue;
            const bool value = effective_aspect(prefs_, &rule, kAspectFields[f]);
            if (controls.seen[f] == value) continue;
            seed_setting(doc, controls.aspect_keys[f], value);
            controls.seen[f] = value;
        }
    }
}

void NotificationsPane::follow_stored_and_seed(NotificationPrefs stored) {
    follow_stored(std::move(stored));
    if (needs_seed_) {
        (void)seed();
        needs_seed_ = false;
    }
}

void NotificationsPane::follow_stored(NotificationPrefs stored) {
    // The seed gives every listed application a rule; the stored section may hold none yet.
    NotificationPrefs shown = stored;
    for (const AppListing& app : apps_) (void)shown.per_app[app.id];
    // Equal sections leave the page, its labels and needs_seed_ as they are.
    if (shown == prefs_) return;
    prefs_ = std::move(shown);
    // in_force_ and saved_prefs_ take the section as stored, without the empty rules added to
    // shown.
    in_force_ = stored;
    saved_prefs_ = std::move(stored);
    const std::int64_t now = notification_now();
    for (std::size_t i = 0; i < apps_.size(); ++i) {
        app_controls_[i].mute_label = mute_label(prefs_.per_app[apps_[i].id].muted_until, now);
    }
    // The seed runs at the next sync, or at once through follow_stored_and_seed.
    needs_seed_ = true;
    state_changed();
}

// Writes the label to both the setting key and its edit key, so the dropdown and the setting both
// show the value held in prefs_.
void NotificationsPane::restore_text(std::string_view key, std::string_view current) {
    mirn::collab::Document& doc = document();
    (void)doc.put(ObjId::root(), key, ScalarValue(std::string(current)));
    (void)doc.put(ObjId::root(), edit_key(key), ScalarValue(std::string(current)));
}

void NotificationsPane::save() {
    // While another program holds the preferences, the save waits on the settings store's
    // writer, never here. Only the members the page changed are written, onto the section as
    // read under the lock, so that a change another program saved meanwhile is kept; a section
    // the file holds but cannot read is written whole, and an unusable file is moved aside.
    const NotificationPrefs before = std::exchange(saved_prefs_, prefs_);
    saves_.run_answering(
        setting_save_began(std::exchange(app_edits_, {})),
        [before, after = prefs_] { return save_section_change(before, after); },
        [this](const std::expected<Preferences, std::string>& result) { saved(result); });
}

void NotificationsPane::saved(const std::expected<Preferences, std::string>& result) {
    if (result) {
        // A success only updates in_force_; prefs_ already holds the change.
        in_force_ = result->notifications;
        return;
    }
    mirn::log::warn(kSaveFailed,
                    {{mirn::log::field::kOp, kSaveOp}, {mirn::log::field::kError, result.error()}});
    // "Not saved" holds for the changes made after it too: nothing of them lands later.
    saves_.withdraw_waiting();
    state_changed();
    // The controls go back now.
    follow_stored_and_seed(load_preferences().notifications);
}

void NotificationsPane::control_save_withdrawn() {
    // Restoring the baseline to the last known stored section makes the next save compare against
    // what is stored, not against the withdrawn change.
    saved_prefs_ = in_force_;
    follow_stored(load_preferences().notifications);
}

mirn::toolkit::WidgetBox NotificationsPane::view() const {
    // now is read at each build, so the mute placeholders use the current time.
    return notifications_page({.prefs = prefs_,
                               .in_force = in_force_,
                               .apps = apps_,
                               .sound_backend = sound_backend_,
                               .now = notification_now(),
                               .card_heights = card_heights_},
                              document());
}

// The inputs are not used; the pane reads everything it needs itself.
mirn::toolkit::WidgetBox make_pane(const PaneInputs&) {
    return std::make_unique<NotificationsPane>();
}

}  // namespace settings::panes::notifications
