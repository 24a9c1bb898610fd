// The writer of the settings changes that could not be made at once: in order, drained before the
// program ends, and the lock it is asked about taken only when free.
#include "settings_store/deferred_saves.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace mirn::settings_store {
namespace {

TEST(DeferredSaves, RunInTheOrderGivenAndDrainWaitsForTheLast) {
    std::mutex lock;
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i) {
        defer_save([&, i] {
            // The first ones are the slow ones: a later save never overtakes them.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (5 - i)));
            std::lock_guard guard(lock);
            ran.push_back(i);
        });
    }
    drain_saves();
    EXPECT_FALSE(saves_pending());
    std::lock_guard guard(lock);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(DeferredSaves, ASaveThatThrowsLeavesTheWriterRunning) {
    bool after = false;
    defer_save([] { throw std::runtime_error("disk on fire"); });
    defer_save([&] { after = true; });
    drain_saves();
    EXPECT_TRUE(after);
}

TEST(DeferredSaves, TheLockIsTakenAtOnceOnlyWhileNoOtherProgramHoldsIt) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("mirn-deferred-saves-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto document = dir / "settings.json";
    {
        auto free = try_lock_document_now(document);
        EXPECT_TRUE(free.has_value());
    }
    const int other =
        ::open((document.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_FALSE(try_lock_document_now(document).has_value());
    ::close(other);
    EXPECT_TRUE(try_lock_document_now(document).has_value());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mirn::settings_store
