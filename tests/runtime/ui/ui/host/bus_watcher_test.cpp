#include "ui/host/bus_watcher.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mirn::ui::host {
namespace {

using namespace std::chrono_literals;

// Counts wakes; waits for them with a bound.
class WakeCounter {
  public:
    void wake() {
        std::lock_guard guard(lock_);
        ++count_;
        changed_.notify_all();
    }
    // Whether at least `n` wakes came within the bound.
    bool reaches(int n, std::chrono::milliseconds bound = 5000ms) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, bound, [&] { return count_ >= n; });
    }
    int count() {
        std::lock_guard guard(lock_);
        return count_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;
};

class Pipe {
  public:
    Pipe() { EXPECT_EQ(pipe(fds_), 0); }
    ~Pipe() {
        close(fds_[0]);
        close(fds_[1]);
    }
    int read_end() const { return fds_[0]; }
    void put() { ASSERT_EQ(write(fds_[1], "x", 1), 1); }

  private:
    int fds_[2] = {-1, -1};
};

TEST(BusWatcher, WakesOnceWhenTheFdIsReadyThenWaitsToBeArmedAgain) {
    WakeCounter wakes;
    Pipe pipe;
    BusWatcher watcher([&] { wakes.wake(); });
    watcher.arm(pipe.read_end(), POLLIN, -1);
    pipe.put();
    ASSERT_TRUE(wakes.reaches(1));
    // Still readable, but not armed: no second wake until the loop arms it again.
    EXPECT_FALSE(wakes.reaches(2, 100ms));
    watcher.arm(pipe.read_end(), POLLIN, -1);
    EXPECT_TRUE(wakes.reaches(2));
}

TEST(BusWatcher, WakesWhenTheTimeoutPassesAndRearmingReplacesTheWatch) {
    WakeCounter wakes;
    Pipe pipe;
    BusWatcher watcher([&] { wakes.wake(); });
    watcher.arm(pipe.read_end(), POLLIN, 10);
    ASSERT_TRUE(wakes.reaches(1));

    // A watch without limit replaced by one of 10 ms wakes at the new one's time.
    watcher.arm(pipe.read_end(), POLLIN, -1);
    watcher.arm(pipe.read_end(), POLLIN, 10);
    EXPECT_TRUE(wakes.reaches(2));
}

TEST(BusWatcher, StopsWhileWatching) {
    WakeCounter wakes;
    Pipe pipe;
    {
        BusWatcher watcher([&] { wakes.wake(); });
        watcher.arm(pipe.read_end(), POLLIN, -1);
    }
    EXPECT_EQ(wakes.count(), 0);
}

}  // namespace
}  // namespace mirn::ui::host
