#pragma once

// The Notifications section's vocabulary: control keys, the mute, focus-time and focus-day
// tables and their labels.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes::notifications {

inline constexpr std::string_view kDndKey = "notifications.do_not_disturb";
inline constexpr std::string_view kBannersKey = "notifications.show_banners";
inline constexpr std::string_view kPreviewsKey = "notifications.show_previews";
inline constexpr std::string_view kSoundsKey = "notifications.play_sounds";
inline constexpr std::string_view kLockScreenKey = "notifications.show_on_lock_screen";
inline constexpr std::string_view kBadgesKey = "notifications.show_badges";
inline constexpr std::string_view kFocusEnabledKey = "notifications.focus.enabled";
inline constexpr std::string_view kFocusStartKey = "notifications.focus.start";
inline constexpr std::string_view kFocusEndKey = "notifications.focus.end";
inline constexpr std::string_view kFocusDaysKey = "notifications.focus.days";
// A global control is bound to its key followed by this; the key itself holds the setting.
inline constexpr std::string_view kEditSuffix = ".edit";

inline constexpr std::string_view kAppItemPrefix = "settings.notification-app:";
inline constexpr std::string_view kAppItemKind = "settings.notification-app";

inline constexpr std::string_view kSaveFailed = "failed to persist notification prefs";
inline constexpr std::string_view kSaveOp = "notifications_save";

inline constexpr std::string_view kNotMuted = "Not muted";

struct MuteChoice {
    std::string_view label;
    std::int64_t seconds;
};
inline constexpr std::array<MuteChoice, 4> kMuteChoices = {{
    {kNotMuted, 0},
    {"For 1 hour", 3600},
    {"For 8 hours", 28800},
    {"For 24 hours", 86400},
}};

struct FocusTime {
    std::string_view label;
    std::uint16_t minute;
};
inline constexpr std::array<FocusTime, 9> kFocusTimes = {{
    {"18:00", 1080},
    {"20:00", 1200},
    {"22:00", 1320},
    {"23:00", 1380},
    {"00:00", 0},
    {"06:00", 360},
    {"07:00", 420},
    {"08:00", 480},
    {"09:00", 540},
}};

struct FocusDays {
    std::string_view label;
    std::uint8_t mask;
};
inline constexpr std::array<FocusDays, 3> kFocusDays = {{
    {"Every day", 0},
    {"Weekdays", 31},
    {"Weekends", 96},
}};

// The per-application fields: four aspects that follow a global choice, two flags and the mute.
inline constexpr std::array<std::string_view, 4> kAspectFields = {"banners", "previews", "sounds",
                                                                  "badges"};
inline constexpr std::string_view kPriorityField = "priority";
inline constexpr std::string_view kPriorityContactsField = "priority_contacts";
inline constexpr std::string_view kMuteField = "mute";

std::string_view mute_label(std::optional<std::int64_t> muted_until, std::int64_t now);
std::optional<std::int64_t> mute_seconds(std::string_view label);
// The "muted_until" of a mute of `seconds` chosen at `now`: none for 0, else the instant,
// saturating at the largest that can be stored.
std::optional<std::int64_t> muted_until_after(std::int64_t now, std::int64_t seconds);
// The current time in Unix seconds, as "muted_until" counts it.
std::int64_t notification_now();
std::string_view focus_time_label(std::uint16_t minute);
std::optional<std::uint16_t> focus_time_minute(std::string_view label);
std::string_view focus_days_label(std::uint8_t mask);
std::optional<std::uint8_t> focus_days_mask(std::string_view label);
// "notifications.app." + id + "." + field.
std::string notification_app_control_id(std::string_view app_id, std::string_view field);
// The application id within an id that notification_app_control_id made; none for another id.
std::optional<std::string_view> notification_app_of_control_id(std::string_view id);

std::vector<std::string> mute_labels();
std::vector<std::string> focus_time_labels();
std::vector<std::string> focus_days_labels();

}  // namespace settings::panes::notifications
