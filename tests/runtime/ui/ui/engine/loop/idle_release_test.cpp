/*
 * Checks that IdleRelease calls its callback once per quiet window. busy() moves the due time to
 * the last work plus the quiet period, run_if_due fires only at or after that time, and a released
 * window stays cleared until more work arrives.
 */
#include "ui/loop/idle_release.hpp"

#include <gtest/gtest.h>

namespace mirn::ui::loop {
namespace {

using namespace std::chrono_literals;
using Clock = IdleRelease::Clock;

TEST(IdleRelease, ReleasesOnceAfterQuietAndAgainOnlyAfterMoreWork) {
    int released = 0;
    IdleRelease idle([&] { ++released; }, 1s);
    const Clock::time_point start{};
    EXPECT_FALSE(idle.due()) << "nothing happened yet, so nothing is due";
    EXPECT_FALSE(idle.run_if_due(start + 10s));

    idle.busy(start);
    idle.busy(start + 500ms);  // more work moves the release past it
    // 500ms plus the 1s quiet period gives 1500ms.
    EXPECT_EQ(idle.due(), start + 1500ms);
    EXPECT_FALSE(idle.run_if_due(start + 1499ms));
    EXPECT_EQ(released, 0);
    EXPECT_TRUE(idle.run_if_due(start + 1500ms));
    EXPECT_EQ(released, 1);

    EXPECT_FALSE(idle.due()) << "a quiet window is released once, not on every wake";
    EXPECT_FALSE(idle.run_if_due(start + 60s));
    idle.busy(start + 61s);
    EXPECT_TRUE(idle.run_if_due(start + 62s));
    EXPECT_EQ(released, 2);
}

}  // namespace
}  // namespace mirn::ui::loop
