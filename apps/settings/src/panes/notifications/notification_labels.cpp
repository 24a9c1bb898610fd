/*
 * Turns stored notification values into the labels the controls show and back again, using the
 * mute, focus-time and focus-day tables, and builds and parses per-application control ids.
 */
#include "panes/notifications/notification_labels.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "rt/clock.hpp"

namespace settings::panes::notifications {
namespace {

constexpr std::uint16_t kLastMinute = 1439;
constexpr std::string_view kAppControlPrefix = "notifications.app.";

template <class Row, std::size_t N>
std::vector<std::string> labels_of(const std::array<Row, N>& rows) {
    std::vector<std::string> out;
    out.reserve(N);
    // Labels come out in table order, which is the order the choice controls list them.
    for (const Row& row : rows) out.emplace_back(row.label);
    return out;
}

}  // namespace

std::string_view mute_label(std::optional<std::int64_t> muted_until, std::int64_t now) {
    // No mute, or a mute that has already ended, reads as not muted.
    if (!muted_until || *muted_until <= now) return kNotMuted;
    // Both are Unix seconds, so the difference cannot overflow for any instant that is later.
    const auto remaining = static_cast<std::uint64_t>(*muted_until) - static_cast<std::uint64_t>(now);
    // Remaining time is rounded up to the next choice. For example, 5000 seconds left is over 3600
    // but within 28800, so it reads "For 8 hours"; anything over 28800, even more than 86400,
    // reads "For 24 hours".
    if (remaining <= 3600) return kMuteChoices[1].label;
    if (remaining <= 28800) return kMuteChoices[2].label;
    return kMuteChoices[3].label;
}

std::optional<std::int64_t> mute_seconds(std::string_view label) {
    const auto found = std::ranges::find(kMuteChoices, label, &MuteChoice::label);
    if (found == kMuteChoices.end()) return std::nullopt;
    return found->seconds;
}

std::optional<std::int64_t> muted_until_after(std::int64_t now, std::int64_t seconds) {
    // A zero mute is the "Not muted" choice, so it stores no instant.
    if (seconds == 0) return std::nullopt;
    // With now = max - 10 and seconds = 3600, the sum would overflow, so max is returned instead.
    if (now > std::numeric_limits<std::int64_t>::max() - seconds) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return now + seconds;
}

std::int64_t notification_now() {
    const std::uint64_t now = mirn::rt::unix_now_secs();
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // An unsigned clock reading beyond int64's range is clamped, so the cast cannot turn negative.
    return static_cast<std::int64_t>(std::min(now, kMax));
}

std::string_view focus_time_label(std::uint16_t minute) {
    // Minutes past the last of the day are capped first; then the row nearest by plain distance
    // wins, and a tie keeps the earlier row because of the strict comparison. For example, 1350 is
    // 30 away from both 22:00 and 23:00 and gives "22:00". The distance does not wrap at midnight,
    // so 1439 gives "23:00" rather than "00:00".
    const int capped = std::min<int>(minute, kLastMinute);
    const FocusTime* best = &kFocusTimes.front();
    for (const FocusTime& row : kFocusTimes) {
        if (std::abs(row.minute - capped) < std::abs(best->minute - capped)) best = &row;
    }
    return best->label;
}

std::optional<std::uint16_t> focus_time_minute(std::string_view label) {
    const auto found = std::ranges::find(kFocusTimes, label, &FocusTime::label);
    if (found == kFocusTimes.end()) return std::nullopt;
    return found->minute;
}

std::string_view focus_days_label(std::uint8_t mask) {
    const auto found = std::ranges::find(kFocusDays, mask, &FocusDays::mask);
    // A mask not in the table, such as a custom set of days, reads as the first row, "Every day".
    return found == kFocusDays.end() ? kFocusDays.front().label : found->label;
}

std::optional<std::uint8_t> focus_days_mask(std::string_view label) {
    const auto found = std::ranges::find(kFocusDays, label, &FocusDays::label);
    if (found == kFocusDays.end()) return std::nullopt;
    return found->mask;
}

std::string notification_app_control_id(std::string_view app_id, std::string_view field) {
    std::string id(kAppControlPrefix);
    id.append(app_id).append(".").append(field);
    return id;
}

std::optional<std::string_view> notification_app_of_control_id(std::string_view id) {
    if (!id.starts_with(kAppControlPrefix)) return std::nullopt;
    id.remove_prefix(kAppControlPrefix.size());
    // Fields hold no dot, application ids may.
    const std::size_t dot = id.rfind('.');
    // A dot at position 0 would leave an empty application id, and a missing dot means there is no
    // field, so both are rejected.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view field = id.substr(dot + 1);
    const bool known = std::ranges::find(kAspectFields, field) != kAspectFields.end() ||
                       field == kPriorityField || field == kPriorityContactsField ||
                       field == kMuteField;
    if (!known) return std::nullopt;
    // For "notifications.app.org.example.mail.mute", the field is "mute" and the id returned is
    // "org.example.mail"; the view points into the caller's string, so it must not outlive it.
    return id.substr(0, dot);
}

std::vector<std::string> mute_labels() { return labels_of(kMuteChoices); }
std::vector<std::string> focus_time_labels() { return labels_of(kFocusTimes); }
std::vector<std::string> focus_days_labels() { return labels_of(kFocusDays); }

}  // namespace settings::panes::notifications
