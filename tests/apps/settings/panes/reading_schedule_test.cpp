#include "panes/kit/reading_schedule.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "os_actions/device_backend.hpp"
#include "shared/mock_system_bus.hpp"

namespace settings::panes {
namespace {

using Clock = ReadingSchedule::Clock;

bool listens_soon(const ReadingSchedule& schedule) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!schedule.listening()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Reads once, whole, from `at`; answers when the reading was answered.
Clock::time_point read_once(ReadingSchedule& schedule, Clock::time_point at) {
    schedule.started();
    EXPECT_EQ(schedule.due(at, true), 0U);
    const Clock::time_point answered = at + std::chrono::milliseconds(1);
    schedule.due(answered, false);
    return answered;
}

// The watch connects on a thread of its own while the page's first reading runs: a change made
// between the two is announced to nobody, so a reading started before the watch listened is
// followed by a whole one, and a reading started after it by nothing more.
TEST(ReadingSchedule, AReadingStartedBeforeTheWatchListenedIsFollowedByAWholeOne) {
    // The device is chosen once per process: after a test of the simulated device in the same
    // process (the whole binary run as one) no watch starts, and nothing here can be judged.
    if (mirn::os_actions::simulated_device()) {
        GTEST_SKIP() << "this process chose the simulated device before: run this test alone";
    }
    mirn::testing::MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();

    ReadingSchedule early({"org.mirn.Followed"});
    const Clock::time_point start = Clock::now();
    early.started();
    if (early.listening()) GTEST_SKIP() << "the watch connected before the first reading began";
    EXPECT_EQ(early.due(start, true), 0U);
    const Clock::time_point answered = start + std::chrono::milliseconds(1);
    early.due(answered, false);
    ASSERT_TRUE(listens_soon(early));
    EXPECT_EQ(early.due(answered + ReadingSchedule::kSpacing, false), kWholeReading);
    const Clock::time_point again = read_once(early, answered + ReadingSchedule::kSpacing);
    EXPECT_EQ(early.due(again + 4 * ReadingSchedule::kSpacing, false), 0U);

    ReadingSchedule late({"org.mirn.Followed"});
    ASSERT_TRUE(listens_soon(late));
    const Clock::time_point once = read_once(late, Clock::now());
    EXPECT_EQ(late.due(once + 4 * ReadingSchedule::kSpacing, false), 0U);
}

}  // namespace
}  // namespace settings::panes
