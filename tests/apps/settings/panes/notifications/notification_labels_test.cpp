// The mute, focus-time and focus-day labels and the application ids that get controls.

#include "panes/notifications/notification_labels.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app_candidates/app_candidates.hpp"

namespace settings::panes::notifications {
namespace {

// With now at kNow, the label is the smallest listed duration that covers the time left. 1800 s
// and exactly 3600 s both give 1 hour. 3601 s through exactly 28800 s give 8 hours. 72000 s, or
// any end later than that, gives 24 hours. No end, an end at now, a past end and a negative end
// all give Not muted.
TEST(NotificationLabels, MuteLabelFollowsTheTimeLeft) {
    constexpr std::int64_t kNow = 1'700'000'000;
    struct Case {
        std::optional<std::int64_t> until;
        std::string_view label;
    };
    const Case cases[] = {
        {std::nullopt, "Not muted"},    {kNow, "Not muted"},
        {kNow - 60, "Not muted"},        {-5, "Not muted"},
        {kNow + 1800, "For 1 hour"},     {kNow + 3600, "For 1 hour"},
        {kNow + 3601, "For 8 hours"},    {kNow + 5 * 3600, "For 8 hours"},
        {kNow + 28800, "For 8 hours"},   {kNow + 20 * 3600, "For 24 hours"},
        {std::numeric_limits<std::int64_t>::max(), "For 24 hours"},
    };
    for (const Case& c : cases) EXPECT_EQ(mute_label(c.until, kNow), c.label) << c.until.value_or(0);
    // Int64 max minus int64 min does not fit in int64. The expected label shows that this span is
    // still read as the longest mute, not wrapped into a negative one.
    EXPECT_EQ(mute_label(std::numeric_limits<std::int64_t>::max(),
                         std::numeric_limits<std::int64_t>::min()),
              "For 24 hours");
}

// Minutes are shown rounded down to the hour: 1430 gives 23:00 and 390 gives 06:00. 2000 lies past
// the end of a day and is also shown as 23:00.
TEST(NotificationLabels, FocusTimesAndDays) {
    const std::pair<std::uint16_t, std::string_view> times[] = {
        {1140, "18:00"}, {1430, "23:00"}, {2000, "23:00"}, {0, "00:00"},
        {30, "00:00"},   {1320, "22:00"}, {390, "06:00"},  {660, "09:00"},
    };
    for (const auto& [minute, label] : times) EXPECT_EQ(focus_time_label(minute), label) << minute;
    // 07:00 parses to 7*60 = 420. The hour needs two digits, so "7:00" is refused.
    EXPECT_EQ(focus_time_minute("07:00"), 420);
    EXPECT_EQ(focus_time_minute("7:00"), std::nullopt);
    // Mask 31 reads as Weekdays and 96 as Weekends. 0, and a mask matching neither such as 5, both
    // read as Every day. Parsing is case-sensitive: "weekends" is refused.
    EXPECT_EQ(focus_days_label(0), "Every day");
    EXPECT_EQ(focus_days_label(31), "Weekdays");
    EXPECT_EQ(focus_days_label(96), "Weekends");
    EXPECT_EQ(focus_days_label(5), "Every day");
    EXPECT_EQ(focus_days_mask("Weekends"), 96);
    EXPECT_EQ(focus_days_mask("weekends"), std::nullopt);
    // A control id is "notifications.app.", then the application id, then "." and the field.
    EXPECT_EQ(notification_app_control_id("org.chat", "mute"), "notifications.app.org.chat.mute");
}

// Every listed field round-trips to its application id. An unknown field, a missing or empty
// application part, a different prefix or an empty id all give nullopt.
TEST(NotificationLabels, TheApplicationOfAControlId) {
    for (const std::string_view field : {"banners", "previews", "sounds", "badges", "priority",
                                         "priority_contacts", "mute"}) {
        EXPECT_EQ(notification_app_of_control_id(notification_app_control_id("org.a.b", field)),
                  "org.a.b")
            << field;
    }
    const std::string_view others[] = {
        "notifications.app.org.chat.volume",  // no such field
        "notifications.app.mute",             // no application
        "notifications.app..mute",
        "notifications.do_not_disturb",
        "settings.notification-app:org.chat",
        "",
    };
    for (const std::string_view id : others) {
        EXPECT_EQ(notification_app_of_control_id(id), std::nullopt) << id;
    }
}

// 160 characters is the longest id accepted. Letters, digits, dots, underscores and hyphens pass;
// empty ids, spaces, slashes and non-ASCII letters are refused.
TEST(NotificationLabels, ValidApplicationIds) {
    EXPECT_TRUE(is_valid_app_id("org.example.Chat_2-x"));
    EXPECT_TRUE(is_valid_app_id(std::string(160, 'a')));
    EXPECT_FALSE(is_valid_app_id(std::string(161, 'a')));
    EXPECT_FALSE(is_valid_app_id(""));
    EXPECT_FALSE(is_valid_app_id("org chat"));
    EXPECT_FALSE(is_valid_app_id("org/chat"));
    EXPECT_FALSE(is_valid_app_id("orgé"));
}

}  // namespace
}  // namespace settings::panes::notifications
