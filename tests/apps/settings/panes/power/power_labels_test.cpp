// The power section's label tables, read both ways.
#include "power_labels/power_labels.hpp"

#include <gtest/gtest.h>

namespace settings {
namespace {

using mirn::os_actions::power::PowerProfile;

TEST(PowerLabels, ProfilesAndActionsReadBackTheirLabels) {
    for (PowerProfile profile :
         {PowerProfile::PowerSaver, PowerProfile::Balanced, PowerProfile::Performance}) {
        // Each profile's label reads back to the same profile.
        EXPECT_EQ(power_profile_from_label(power_profile_label(profile)), profile);
    }
    // An enum value outside the three profiles is labelled "Balanced".
    EXPECT_EQ(power_profile_label(static_cast<PowerProfile>(7)), "Balanced");
    // Label lookup is exact, so lowercase "balanced" matches nothing.
    EXPECT_EQ(power_profile_from_label("balanced"), std::nullopt);
    for (PowerAction action : all_power_actions()) {
        EXPECT_EQ(power_action_index(power_action_label(action)), action);
    }
    // Ignore is the one action whose label does not follow its name.
    EXPECT_EQ(power_action_label(PowerAction::Ignore), "Do nothing");
    EXPECT_EQ(power_action_index("Hibernate"), std::nullopt);
}

TEST(PowerLabels, TimeoutsFallBackToEachTablesOwnDefault) {
    struct Case {
        std::uint32_t minutes;
        std::string_view blank;
        std::string_view lock;
        std::string_view suspend;
    };
    // A value a table lacks falls back to that table's own default: 10 minutes for blank, 5 for
    // lock, 15 for suspend. Zero is "Never" in all three. For example, 45 is only in the suspend
    // table and 1 only in the idle tables, while 7 is in none.
    const Case cases[] = {
        {1, "1 minute", "1 minute", "15 minutes"},     {0, "Never", "Never", "Never"},
        {45, "10 minutes", "5 minutes", "45 minutes"}, {60, "10 minutes", "5 minutes", "1 hour"},
        {7, "10 minutes", "5 minutes", "15 minutes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blank_timeout_label(c.minutes), c.blank) << c.minutes;
        EXPECT_EQ(lock_timeout_label(c.minutes), c.lock) << c.minutes;
        EXPECT_EQ(suspend_timeout_label(c.minutes), c.suspend) << c.minutes;
    }
    // Reverse lookups use the same tables, so a label from the other table is refused.
    EXPECT_EQ(suspend_minutes_from_label("1 hour"), 60U);
    EXPECT_EQ(suspend_minutes_from_label("1 minute"), std::nullopt);
    EXPECT_EQ(idle_minutes_from_label("1 minute"), 1U);
    EXPECT_EQ(idle_minutes_from_label("45 minutes"), std::nullopt);
}

}  // namespace
}  // namespace settings
