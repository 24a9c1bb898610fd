/*
 * Checks that unix_now_secs reads the wall clock. It must fall between two std::time readings
 * taken just before and just after it.
 */
#include "rt/clock.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace mirn::rt {
namespace {

TEST(Clock, UnixNowSecsFollowsTheSystemClock) {
    const auto before = static_cast<std::uint64_t>(std::time(nullptr));
    const auto now = unix_now_secs();
    const auto after = static_cast<std::uint64_t>(std::time(nullptr));
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

}  // namespace
}  // namespace mirn::rt
