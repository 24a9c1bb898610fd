#include "panes/notifications/notifications_setting_store.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "panes/notifications/notification_labels.hpp"

namespace settings::panes::notifications {
namespace {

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

}  // namespace

SettingSaveAnswer store_notifications_setting(std::string_view key,
                                              const actions::SettingValue& value) {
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
