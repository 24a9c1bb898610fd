// The writer of the settings changes that could not be made at once: in order, drained before the
// program ends, and the lock it is asked about taken only when free.
#include "settings_store/deferred_saves.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "settings_store/settings_document.hpp"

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

// Another program holds the document's lock: a save withdrawn while it waits never runs, and a
// save whose patience runs out runs without waiting and meets the lock's refusal, so the writer
// comes to an end. Once a save has begun it can no longer be withdrawn.
TEST(DeferredSaves, AWaitingSaveCanBeWithdrawnAndItsWaitIsBounded) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("mirn-deferred-patience-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "mirn");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved_env =
        old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const auto document = dir / "mirn" / "settings.json";
    const int other =
        ::open((document.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    set_deferred_save_patience(std::chrono::milliseconds(200));

    bool withdrawn_ran = false;
    std::optional<std::string> refusal;
    const DeferredSaveTicket withdrawn = defer_save([&] { withdrawn_ran = true; });
    EXPECT_TRUE(withdrawn.abandon());
    defer_save([&] {
        auto lock = lock_document(document);
        if (!lock) refusal = lock.error();
    });
    drain_saves();
    EXPECT_FALSE(withdrawn_ran);
    EXPECT_EQ(refusal, "another program is changing the settings; try again in a moment");

    ::close(other);
    bool ran = false;
    const DeferredSaveTicket begun = defer_save([&] { ran = true; });
    drain_saves();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(begun.abandon());

    set_deferred_save_patience(kDeferredSavePatience);
    if (saved_env) {
        ::setenv("XDG_CONFIG_HOME", saved_env->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mirn::settings_store
