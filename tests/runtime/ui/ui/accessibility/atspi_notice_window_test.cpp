#include <gtest/gtest.h>

#include <chrono>

#include "ui/atspi/notice_window.hpp"

namespace mirn::ui::atspi {
namespace {

using namespace std::chrono_literals;

// Turns every 50 ms from `from` to `to`, as the loop turns while a page waits on a worker.
void turns(NoticeWindow& window, NoticeWindow::Clock::time_point from,
           NoticeWindow::Clock::time_point to, bool busy) {
    for (auto t = from; t <= to; t += 50ms) window.turn(t, busy);
}

TEST(NoticeWindow, APressIsAnsweredWhileTheWindowWorksOnItAndNoLonger) {
    const NoticeWindow::Clock::time_point t0{std::chrono::hours(1)};

    NoticeWindow never;
    EXPECT_FALSE(never.open(t0)) << "nothing was pressed";

    // An idle window: what came within a few seconds of the press.
    NoticeWindow idle;
    idle.press(t0);
    turns(idle, t0, t0 + 10s, false);
    EXPECT_TRUE(idle.open(t0 + 2s));
    EXPECT_FALSE(idle.open(t0 + 4s));

    // The page waited 10 s for the service it asked: its answer (a failure) is still the press's.
    NoticeWindow slow;
    slow.press(t0);
    turns(slow, t0, t0 + 10s, true);
    EXPECT_TRUE(slow.open(t0 + 10s + 50ms));
    // Once the page has its answer the window closes as after a press.
    turns(slow, t0 + 10s + 50ms, t0 + 20s, false);
    EXPECT_FALSE(slow.open(t0 + 14s));

    // Work that never ends does not keep it open for ever.
    NoticeWindow endless;
    endless.press(t0);
    turns(endless, t0, t0 + 90s, true);
    EXPECT_TRUE(endless.open(t0 + NoticeWindow::kLongest - 1s));
    EXPECT_FALSE(endless.open(t0 + NoticeWindow::kLongest + 1s));

    // A later press starts again.
    endless.press(t0 + 100s);
    EXPECT_TRUE(endless.open(t0 + 101s));
}

}  // namespace
}  // namespace mirn::ui::atspi
