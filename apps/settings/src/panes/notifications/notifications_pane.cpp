#include "panes/notifications/notifications_pane.hpp"

#include <limits>
#include <memory>
#include <utility>

#include "lib/control_doc.hpp"
#include "lib/preferences.hpp"
#include "lib/setting_entries.hpp"
#include "log/log.hpp"
#include "mirn_rt/clock.hpp"
#include "panes/notifications/notification_labels.hpp"
#include "panes/notifications/notifications_view.hpp"

namespace settings::panes::notifications {
namespace {

using mirn::collab::ObjId;
using mirn::collab::ScalarValue;
using settings_store::notification_policy::AppNotificationRule;

std::string edit_key(std::string_view key) { return std::string(key) + std::string(kEditSuffix); }

std::int64_t now_secs() {
    const std::uint64_t now = mirn::rt::unix_now_secs();
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(now, kMax));
}

std::int64_t saturating_add(std::int64_t now, std::int64_t seconds) {
    if (now > std::numeric_limits<std::int64_t>::max() - seconds) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return now + seconds;
}

std::optional<bool>& aspect_of(AppNotificationRule& rule, std::string_view field) {
    if (field == "banners") return rule.banners;
    if (field == "previews") return rule.previews;
    if (field == "sounds") return rule.sounds;
    return rule.badges;
}

}  // namespace

NotificationsPane::NotificationsPane()
    : prefs_(load_preferences().notifications),
      apps_(scan_app_candidates(prefs_.per_app)),
      sound_backend_(media::notification_sound::sound_backend()) {
    const std::int64_t now = now_secs();
    for (const AppListing& app : apps_) {
        const auto rule = prefs_.per_app.find(app.id);
        const std::optional<std::int64_t> until =
            rule == prefs_.per_app.end() ? std::nullopt : rule->second.muted_until;
        mute_labels_.insert_or_assign(app.id, std::string(mute_label(until, now)));
    }
}

void NotificationsPane::seed() {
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
    seed_both(kFocusStartKey, std::string(focus_time_label(prefs_.focus.start_minute)));
    seed_both(kFocusEndKey, std::string(focus_time_label(prefs_.focus.end_minute)));
    seed_both(kFocusDaysKey, std::string(focus_days_label(prefs_.focus.weekdays)));
    for (const AppListing& app : apps_) {
        const auto found = prefs_.per_app.find(app.id);
        const AppNotificationRule* rule = found == prefs_.per_app.end() ? nullptr : &found->second;
        for (const std::string_view field : kAspectFields) {
            const std::string key = notification_app_control_id(app.id, field);
            const bool value = effective_aspect(prefs_, rule, field);
            seed_setting(doc, key, value);
            seen_values_.insert_or_assign(key, value);
        }
        seed_setting(doc, notification_app_control_id(app.id, kPriorityField),
                     rule != nullptr && rule->priority);
        seed_setting(doc, notification_app_control_id(app.id, kPriorityContactsField),
                     rule != nullptr && rule->priority_contacts);
        seed_setting(doc, notification_app_control_id(app.id, kMuteField),
                     std::string_view(mute_labels_[app.id]));
    }
}

void NotificationsPane::sync_state(toolkit::SyncContext&) {
    if (needs_seed_) {
        seed();
        needs_seed_ = false;
    }
    bool dirty = false;
    if (auto on = sync_setting_control(kDndKey, prefs_.do_not_disturb)) {
        prefs_.do_not_disturb = *on;
        dirty = true;
    }
    if (auto days = sync_setting_control(kFocusDaysKey, focus_days_label(prefs_.focus.weekdays))) {
        if (auto mask = focus_days_mask(*days)) {
            prefs_.focus.weekdays = *mask;
            prefs_.unreadable_focus.reset();
            dirty = true;
        } else {
            restore_text(kFocusDaysKey, focus_days_label(prefs_.focus.weekdays));
        }
    }
    const std::int64_t now = now_secs();
    for (const AppListing& app : apps_) dirty = sync_app(app, now) || dirty;

    const std::pair<std::string_view, bool NotificationPrefs::*> flags[] = {
        {kBannersKey, &NotificationPrefs::show_banners},
        {kPreviewsKey, &NotificationPrefs::show_previews},
        {kSoundsKey, &NotificationPrefs::play_sounds},
        {kLockScreenKey, &NotificationPrefs::show_on_lock_screen},
        {kBadgesKey, &NotificationPrefs::show_badges},
    };
    for (const auto& [key, member] : flags) {
        if (auto on = sync_setting_control(key, prefs_.*member)) {
            prefs_.*member = *on;
            dirty = true;
        }
    }
    if (auto on = sync_setting_control(kFocusEnabledKey, prefs_.focus.enabled)) {
        prefs_.focus.enabled = *on;
        prefs_.unreadable_focus.reset();
        dirty = true;
    }
    const std::pair<std::string_view, std::uint16_t settings_store::notification_policy::
                                          FocusSchedule::*>
        times[] = {
            {kFocusStartKey, &settings_store::notification_policy::FocusSchedule::start_minute},
            {kFocusEndKey, &settings_store::notification_policy::FocusSchedule::end_minute},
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
    if (!dirty) return;
    save();
    state_changed();
}

bool NotificationsPane::sync_app(const AppListing& app, std::int64_t now) {
    mirn::collab::Document& doc = document();
    std::vector<std::pair<std::string_view, bool>> changed;
    for (const std::string_view field : kAspectFields) {
        const std::string key = notification_app_control_id(app.id, field);
        const auto seen = seen_values_.find(key);
        const std::uint8_t value = doc_bool(doc, ObjId::root(), key);
        if (value == kDocAbsent) {
            (void)take_setting_change(doc, key, seen != seen_values_.end() && seen->second);
            continue;
        }
        const bool on = value == kDocTrue;
        (void)take_setting_change(doc, key, on);
        if (seen != seen_values_.end() && seen->second == on) continue;
        seen_values_.insert_or_assign(key, on);
        changed.emplace_back(field, on);
    }

    AppNotificationRule& rule = prefs_.per_app[app.id];
    bool dirty = false;
    for (const auto& [field, on] : changed) {
        std::optional<bool>& choice = aspect_of(rule, field);
        // Once touched, the aspect stays the application's own choice.
        if (choice == on) continue;
        choice = on;
        dirty = true;
    }
    const std::pair<std::string_view, bool AppNotificationRule::*> flags[] = {
        {kPriorityField, &AppNotificationRule::priority},
        {kPriorityContactsField, &AppNotificationRule::priority_contacts},
    };
    for (const auto& [field, member] : flags) {
        const std::string key = notification_app_control_id(app.id, field);
        if (auto on = take_setting_change(doc, key, rule.*member)) {
            rule.*member = *on;
            dirty = true;
        }
    }

    const std::string mute_key = notification_app_control_id(app.id, kMuteField);
    std::string& last_label = mute_labels_[app.id];
    const auto picked = take_setting_change(doc, mute_key, last_label);
    if (!picked) return dirty;
    const std::optional<std::int64_t> seconds = mute_seconds(*picked);
    if (!seconds) return dirty;
    rule.muted_until =
        *seconds == 0 ? std::nullopt : std::optional(saturating_add(now, *seconds));
    last_label = *picked;
    return true;
}

void NotificationsPane::restore_text(std::string_view key, std::string_view current) {
    mirn::collab::Document& doc = document();
    (void)doc.put(ObjId::root(), key, ScalarValue(std::string(current)));
    (void)doc.put(ObjId::root(), edit_key(key), ScalarValue(std::string(current)));
}

void NotificationsPane::save() const {
    Preferences prefs = load_preferences();
    prefs.notifications = prefs_;
    if (auto saved = save_preferences(prefs); !saved) {
        mirn::log::warn(kSaveFailed, {{mirn::log::field::op, kSaveOp},
                                      {mirn::log::field::error, saved.error()}});
    }
}

toolkit::WidgetBox NotificationsPane::view() const {
    return notifications_page(
        {.prefs = prefs_,
         .apps = apps_,
         .sound_backend = sound_backend_,
         .now = now_secs(),
         .card_heights = card_heights_},
        document());
}

toolkit::WidgetBox make_notifications_pane() { return std::make_unique<NotificationsPane>(); }

}  // namespace settings::panes::notifications
