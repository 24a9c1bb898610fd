#include "file_lock/file_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>
#include <filesystem>
#include <mutex>
#include <thread>

#include "file_lock/lock_wait_watch.hpp"
#include "file_lock/wait_hook.hpp"

namespace mirn::file_lock {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FileLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("mirn-file-lock-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path lock_file() const { return folder_ / "nested" / "settings.json.lock"; }

    fs::path folder_;
};

TEST_F(FileLockTest, AHeldLockRefusesAnotherThreadWithTheTextAndFreesOnRelease) {
    std::optional<FileLock> held;
    {
        auto lock = FileLock::acquire(lock_file(), "the settings");
        ASSERT_TRUE(lock.has_value()) << lock.error();
        held.emplace(std::move(*lock));
    }
    std::expected<FileLock, std::string> other = std::unexpected(std::string());
    std::thread([&] { other = FileLock::acquire(lock_file(), "the settings", 0ms); }).join();
    ASSERT_FALSE(other.has_value());
    EXPECT_EQ(other.error(), "another program is changing the settings; try again in a moment");

    // Taking it again on the holding thread shares the lock instead of waiting for itself.
    EXPECT_TRUE(FileLock::acquire(lock_file(), "the settings", 0ms).has_value());

    held.reset();
    std::thread([&] { other = FileLock::acquire(lock_file(), "the settings", 0ms); }).join();
    EXPECT_TRUE(other.has_value());
}

// A program that saves in a loop lets go of the lock and takes it again within microseconds; a
// waiter that only looked every few milliseconds saw it free almost never and gave up.
TEST_F(FileLockTest, AWaiterIsNotStarvedByAProgramThatTakesTheLockAgainAtOnce) {
    ASSERT_TRUE(FileLock::acquire(lock_file(), "the settings").has_value());
    std::atomic<bool> waiter_done = false;
    std::atomic<int> rounds = 0;
    std::thread busy([&] {
        while (!waiter_done) {
            auto lock = FileLock::acquire(lock_file(), "the settings", 10s);
            ASSERT_TRUE(lock.has_value()) << lock.error();
            ++rounds;
            std::this_thread::sleep_for(2ms);  // a save's read, change and write
        }
    });
    while (rounds < 3) std::this_thread::sleep_for(1ms);

    for (int i = 0; i < 5; ++i) {
        auto lock = FileLock::acquire(lock_file(), "the settings", 3s);
        EXPECT_TRUE(lock.has_value()) << "attempt " << i << ": " << lock.error();
    }
    waiter_done = true;
    busy.join();
}

// Two programs that save in turn hand the lock over: a waiter that only looked again after a fixed
// interval let each save land that much late, though the lock had long been free.
TEST_F(FileLockTest, AWaiterIsWokenWhenTheHolderLetsGo) {
    std::optional<FileLock> held;
    {
        auto lock = FileLock::acquire(lock_file(), "the settings");
        ASSERT_TRUE(lock.has_value()) << lock.error();
        held.emplace(std::move(*lock));
    }
    std::mutex mutex;
    std::condition_variable waiting;
    int waits = 0;
    const WaitHookForTesting hook([&] {
        std::lock_guard guard(mutex);
        ++waits;
        waiting.notify_all();
    });
    std::expected<FileLock, std::string> waiter = std::unexpected(std::string());
    std::thread thread([&] { waiter = FileLock::acquire(lock_file(), "the settings", 3s); });
    {
        std::unique_lock guard(mutex);
        waiting.wait(guard, [&] { return waits > 0; });
    }
    held.reset();
    thread.join();

    ASSERT_TRUE(waiter.has_value()) << waiter.error();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(hook.unwoken(), 0) << "the waiter slept on after the holder let go";
}

// A waiter's watch hears of a wait for another program's hold, and never of one for a thread of
// its own program: a page that told the person "another program is changing the settings" while
// one of its own workers saved told them something untrue.
TEST_F(FileLockTest, AWaitIsToldAsOneForAnotherProgramOnlyWhenAnotherProgramHoldsTheLock) {
    const auto told_while_waiting = [&] {
        std::vector<bool> told;
        std::thread([&] {
            const LockWaitWatch watch([&](bool elsewhere) { told.push_back(elsewhere); });
            (void)FileLock::acquire(lock_file(), "the settings", 150ms);
        }).join();
        return told;
    };

    // A thread of this program holds it: a wait, and nothing told.
    {
        auto mine = FileLock::acquire(lock_file(), "the settings");
        ASSERT_TRUE(mine.has_value()) << mine.error();
        EXPECT_EQ(told_while_waiting(), std::vector<bool>{});
    }

    // Another program holds it (its own open of the lock file, which this program's locks know
    // nothing of): told as the wait begins, and told again as it ends.
    const int other = ::open(lock_file().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_EQ(told_while_waiting(), (std::vector<bool>{true, false}));
    ::close(other);
    EXPECT_EQ(told_while_waiting(), std::vector<bool>{});
}


// A save still running on a worker as the program ends lets go of its lock after the program's
// own objects have begun to be destroyed: the runtime whose workers run saves is made before the
// first lock is taken, so it joins them only after what was made since is gone. What the
// program knows of its own locks must outlive that. A record destroyed under the release is
// freed memory read and freed again: a build with the address sanitizer stops the program on
// it; others only now and then, with a corrupted heap.
struct HeldOnAWorker {
    std::mutex mutex;
    std::condition_variable changed;
    bool taken = false;
    bool let_go = false;
    std::thread worker;
    fs::path folder;  // removed once the lock is let go: the program ends with no TearDown
};
HeldOnAWorker* held_on_a_worker = nullptr;

TEST_F(FileLockTest, ALockLetGoOnAWorkerAsTheProgramEndsIsLetGoWhole) {
    // A program of its own, in which nothing took a lock before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            held_on_a_worker = new HeldOnAWorker();
            held_on_a_worker->folder = folder_;
            // Registered before the first lock, so it runs after what the lock made is destroyed,
            // as a runtime made before it is.
            std::atexit([] {
                HeldOnAWorker& held = *held_on_a_worker;
                {
                    std::lock_guard guard(held.mutex);
                    held.let_go = true;
                }
                held.changed.notify_all();
                held.worker.join();
                std::error_code ignored;
                fs::remove_all(held.folder, ignored);
            });
            held_on_a_worker->worker = std::thread([file = lock_file()] {
                HeldOnAWorker& held = *held_on_a_worker;
                auto lock = FileLock::acquire(file, "the settings");
                if (!lock) std::_Exit(2);
                std::unique_lock guard(held.mutex);
                held.taken = true;
                held.changed.notify_all();
                held.changed.wait(guard, [&] { return held.let_go; });
            });
            {
                std::unique_lock guard(held_on_a_worker->mutex);
                held_on_a_worker->changed.wait(guard, [] { return held_on_a_worker->taken; });
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mirn::file_lock
