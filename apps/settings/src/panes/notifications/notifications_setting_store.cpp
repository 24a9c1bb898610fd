#include "panes/notifications/notifications_setting_store.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_candidates/app_candidates.hpp"
#include "panes/notifications/notification_labels.hpp"

namespace settings::panes::notifications {
namespace {

using mirn::settings_store::notification_policy::AppNotificationRule;
using mirn::settings_store::notification_policy::FocusSchedule;

// The change may run later, on the settings store's writer: it owns what it sets.
template <class Change>
SettingSaveAnswer save(std::string_view key, Change change) {
    return save_setting_change(
        key, [change = std::move(change)](Preferences& prefs) { change(prefs.notifications); });
}

// A schedule member set from outside: the schedule is the person's again, whatever unreadable
// one was kept aside before.
template <class T>
SettingSaveAnswer save_focus(std::string_view key, T FocusSchedule::*member, T value) {
    return save(key, [member, value](NotificationPrefs& n) {
        n.focus.*member = value;
        n.unreadable_focus.reset();
    });
}

// The rule of one listed application, changed from outside: the change becomes the
// application's own choice, as a move of its control on the page does. Only the members it sets
// are written, onto the rule as stored under the lock.
template <class Change>
SettingSaveAnswer save_rule(std::string_view key, std::string app_id, Change change) {
    return save(key, [app_id = std::move(app_id), change = std::move(change)](NotificationPrefs& n) {
        change(n.per_app[app_id]);
    });
}

// A per-application setting: "notifications.app." + application id + "." + field. The
// application must be one the page lists (installed, or already holding a rule): a rule for any
// other would never be shown, so its key is refused as unknown.
SettingSaveAnswer store_app_setting(std::string_view key, const actions::SettingValue& value) {
    const std::optional<std::string_view> app_id = notification_app_of_control_id(key);
    if (!app_id) return std::nullopt;
    const std::string_view field = key.substr(key.rfind('.') + 1);
    const std::optional<bool> flag = setting_flag(value);
    const std::optional<std::string_view> text = setting_text(value);
    std::optional<bool> AppNotificationRule::* aspect = nullptr;
    bool AppNotificationRule::* named_flag = nullptr;
    if (field == "banners") aspect = &AppNotificationRule::banners;
    if (field == "previews") aspect = &AppNotificationRule::previews;
    if (field == "sounds") aspect = &AppNotificationRule::sounds;
    if (field == "badges") aspect = &AppNotificationRule::badges;
    if (field == kPriorityField) named_flag = &AppNotificationRule::priority;
    if (field == kPriorityContactsField) named_flag = &AppNotificationRule::priority_contacts;
    // A value of the wrong kind is left to the classifier's refusal.
    const bool takes_flag = aspect != nullptr || named_flag != nullptr;
    if (takes_flag ? !flag : !text) return std::nullopt;
    const std::vector<AppListing> listed =
        scan_app_candidates(load_preferences().notifications.per_app);
    if (std::ranges::find(listed, *app_id, &AppListing::id) == listed.end()) {
        return setting_refused(key);
    }
    if (aspect != nullptr) {
        return save_rule(key, std::string(*app_id), [aspect, on = *flag](AppNotificationRule& rule) {
            rule.*aspect = on;
        });
    }
    if (named_flag != nullptr) {
        return save_rule(key, std::string(*app_id),
                         [named_flag, on = *flag](AppNotificationRule& rule) {
                             rule.*named_flag = on;
                         });
    }
    const std::optional<std::int64_t> seconds = mute_seconds(*text);
    if (!seconds) return setting_refused(key);
    // The mute runs from when it is saved.
    return save_rule(key, std::string(*app_id), [seconds = *seconds](AppNotificationRule& rule) {
        rule.muted_until = muted_until_after(notification_now(), seconds);
    });
}

}  // namespace

SettingSaveAnswer store_notifications_setting(std::string_view key,
                                              const actions::SettingValue& value) {
    if (notification_app_of_control_id(key)) return store_app_setting(key, value);
    if (const std::optional<bool> flag = setting_flag(value)) {
        const std::pair<std::string_view, bool NotificationPrefs::*> flags[] = {
            {kDndKey, &NotificationPrefs::do_not_disturb},
            {kBannersKey, &NotificationPrefs::show_banners},
            {kPreviewsKey, &NotificationPrefs::show_previews},
            {kSoundsKey, &NotificationPrefs::play_sounds},
            {kLockScreenKey, &NotificationPrefs::show_on_lock_screen},
            {kBadgesKey, &NotificationPrefs::show_badges},
        };
        for (const auto& [flag_key, member] : flags) {
            if (key != flag_key) continue;
            return save(key, [member, on = *flag](NotificationPrefs& n) { n.*member = on; });
        }
        if (key == kFocusEnabledKey) return save_focus(key, &FocusSchedule::enabled, *flag);
        return std::nullopt;
    }
    const std::optional<std::string_view> text = setting_text(value);
    if (!text) return std::nullopt;
    // A text that names none of the setting's choices is refused: nothing could apply it.
    if (key == kFocusStartKey || key == kFocusEndKey) {
        const std::optional<std::uint16_t> minute = focus_time_minute(*text);
        if (!minute) return setting_refused(key);
        return save_focus(
            key, key == kFocusStartKey ? &FocusSchedule::start_minute : &FocusSchedule::end_minute,
            *minute);
    }
    if (key == kFocusDaysKey) {
        const std::optional<std::uint8_t> mask = focus_days_mask(*text);
        if (!mask) return setting_refused(key);
        return save_focus(key, &FocusSchedule::weekdays, *mask);
    }
    return std::nullopt;
}

}  // namespace settings::panes::notifications
