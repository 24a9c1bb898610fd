#pragma once

#include <cstdint>
#include <optional>

// How notifications are delivered: the rule for one application and the scheduled quiet hours.
namespace mirn::settings_store::notification_policy {

struct AppNotificationRule {
    // An optional aspect that is absent follows the global notification choice.
    std::optional<bool> banners = std::nullopt;
    std::optional<bool> sounds = std::nullopt;
    std::optional<bool> badges = std::nullopt;
    std::optional<bool> previews = std::nullopt;
    std::optional<bool> lock_screen = std::nullopt;
    std::optional<bool> cross_device = std::nullopt;
    // The application may pierce the focus schedule.
    bool priority = false;
    // The application may identify senders, so favourite contacts can pierce focus.
    bool priority_contacts = false;
    // Muted until this Unix time in seconds; absent, or not in the future, means not muted.
    std::optional<std::int64_t> muted_until = std::nullopt;

    friend bool operator==(const AppNotificationRule&, const AppNotificationRule&) = default;
};

// Quiet hours in local time; the period may cross midnight.
struct FocusSchedule {
    bool enabled = false;
    std::uint16_t start_minute = 1320;  // 22:00
    std::uint16_t end_minute = 420;     // 07:00
    // 0 every day, 0x1F the weekdays, 0x60 the weekend.
    std::uint8_t weekdays = 0;
    bool allow_priority = true;

    friend bool operator==(const FocusSchedule&, const FocusSchedule&) = default;
};

}  // namespace mirn::settings_store::notification_policy
