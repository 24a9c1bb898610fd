// The writer of the settings changes that could not be made at once: in order, drained before the
// program ends, and the lock it is asked about taken only when free.
#include "settings_store/deferred_saves.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "json/value.hpp"
#include "log/capture.hpp"
#include "settings_store/settings_document.hpp"

namespace mirn::settings_store {
namespace {

using mirn::json::Value;

// A configuration folder of the test's own, named by XDG_CONFIG_HOME while it lives.
struct PrivateConfigHome {
    PrivateConfigHome()
        : dir(std::filesystem::temp_directory_path() /
              ("mirn-deferred-" + std::to_string(std::random_device{}()))),
          document(dir / "mirn" / "settings.json") {
        std::filesystem::create_directories(dir / "mirn");
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_env = old;
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~PrivateConfigHome() {
        if (saved_env) {
            ::setenv("XDG_CONFIG_HOME", saved_env->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    PrivateConfigHome(const PrivateConfigHome&) = delete;
    PrivateConfigHome& operator=(const PrivateConfigHome&) = delete;

    std::filesystem::path dir;
    std::filesystem::path document;
    std::optional<std::string> saved_env;
};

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
    const PrivateConfigHome home;
    const auto& document = home.document;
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
}

// A save says it waits for another program only while another program holds the lock: from the
// look that found it held until it is answered, without a gap as its wait runs out and it goes
// on to meet that program's refusal (where a screen reader heard "Not saved yet" a second time),
// and never while a thread of this program holds the lock for a save of its own.
TEST(DeferredSaves, ASaveWaitsForAnotherProgramOnlyWhileAnotherProgramHoldsTheLock) {
    const PrivateConfigHome home;
    const auto& document = home.document;
    set_deferred_save_patience(std::chrono::milliseconds(200));

    // A worker of this program holds it.
    {
        std::optional<mirn::file_lock::FileLock> mine;
        std::thread([&] {
            auto lock = lock_document(document);
            ASSERT_TRUE(lock.has_value()) << lock.error();
            mine.emplace(std::move(*lock));
        }).join();
        EXPECT_FALSE(try_lock_document_now(document).has_value());
        const DeferredSaveTicket ticket = defer_save([] {});
        for (int look = 0; look < 5; ++look) {
            EXPECT_FALSE(ticket.waits_for_another_program()) << "look " << look;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::thread([&] { mine.reset(); }).join();
        drain_saves();
    }

    // Another program holds it past the save's patience: said from the first look until the
    // save, which runs on to meet the refusal, has run.
    const int other =
        ::open((document.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_FALSE(try_lock_document_now(document).has_value());
    std::mutex running;
    std::unique_lock hold_the_save(running);
    std::atomic<bool> began = false;
    const DeferredSaveTicket ticket = defer_save([&] {
        began = true;
        const std::lock_guard held(running);
    });
    EXPECT_TRUE(ticket.waits_for_another_program());
    while (!began) {
        EXPECT_TRUE(ticket.waits_for_another_program());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ticket.waits_for_another_program()) << "its wait ran out, the program holds it";
    hold_the_save.unlock();
    drain_saves();
    ::close(other);

    set_deferred_save_patience(kDeferredSavePatience);
}

// The program ends while saves wait for another program's lock: they wait a moment more, and
// then each is given up (its save meets the lock's refusal, so its caller is answered failed) and
// logged, so the end comes within a second, not after every save's own patience. One whose lock
// comes free within that moment still lands.
TEST(DeferredSaves, AnEndingProgramGivesUpTheSavesThatCannotTakeTheLockSoon) {
    const PrivateConfigHome home;
    const auto& document = home.document;
    const auto hold = [&] {
        const int fd =
            ::open((document.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
        return fd;
    };
    std::mutex lock;
    std::vector<std::string> answers;
    const auto queue_five = [&] {
        for (int i = 0; i < 5; ++i) {
            defer_save([&, i] {
                auto saved = merge_section("ending", {{"save" + std::to_string(i), Value(i)}});
                std::lock_guard guard(lock);
                answers.push_back(saved ? std::string("saved") : saved.error());
            });
        }
    };

    int other = hold();
    queue_five();
    mirn::log::CaptureForTesting log;
    const auto began = std::chrono::steady_clock::now();
    finish_saves(std::chrono::milliseconds(300));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_FALSE(saves_pending());
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(answers,
                  std::vector<std::string>(
                      5, "another program is changing the settings; try again in a moment"));
        answers.clear();
    }
    EXPECT_EQ(log.count("a settings change was given up as the program ended"), 5U);
    EXPECT_FALSE(std::filesystem::exists(document));

    // Let go of within the moment: every save lands.
    queue_five();
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(other);
    });
    finish_saves(std::chrono::seconds(5));
    later.join();
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(answers, std::vector<std::string>(5, "saved"));
    }
    EXPECT_EQ(log.count("a settings change was given up as the program ended"), 5U);

    // Saves queued afterwards wait as ever.
    other = hold();
    bool ran = false;
    defer_save([&] { ran = true; });
    std::thread free_it([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(other);
    });
    drain_saves();
    free_it.join();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace mirn::settings_store
