/*
 * Tests AccountsLock. It checks that the lock is reentrant on one thread, that it creates its
 * folder and lock file owner-only, that it refuses at once while another open file description
 * holds the lock, and that it keeps other threads out until released. ForeignHolder plays the
 * other program by opening its own description of the lock file and taking an exclusive flock on
 * it.
 */
#include "accounts/accounts_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <future>

#include "support/accounts_testing.hpp"

namespace settings::accounts {
namespace {

using ::mirn::account_store::testing::TempDir;
using namespace std::chrono_literals;

// Another program's hold on the lock: its own open file description of the lock file.
class ForeignHolder {
  public:
    // A separate open() gives a separate file description, so this flock conflicts with
    // AccountsLock's even inside one process. LOCK_NB makes the expectation fail rather than
    // block.
    explicit ForeignHolder(const std::filesystem::path& dir)
        : fd_(::open((dir / kAccountsLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~ForeignHolder() { ::close(fd_); }

  private:
    int fd_;
};

TEST(AccountsLock, IsReentrantOnOneThreadAndCreatesAnOwnerOnlyLockFile) {
    TempDir dir;
    const auto folder = dir.path() / "accounts";
    // A wait of 0ms means acquire answers at once. The folder does not exist yet, so acquire must
    // create it with mode 0700.
    auto outer = AccountsLock::acquire(folder, 0ms);
    ASSERT_TRUE(outer.has_value()) << outer.error();
    // A second acquire on the same thread succeeds while the outer lock is still held.
    auto inner = AccountsLock::acquire(folder, 0ms);
    EXPECT_TRUE(inner.has_value());
    EXPECT_EQ(::mirn::account_store::testing::file_mode(folder / kAccountsLockFileName), 0600);
    EXPECT_EQ(::mirn::account_store::testing::file_mode(folder), 0700);
}

TEST(AccountsLock, WaitsForAnotherProgramAndGivesUpWithAClearText) {
    TempDir dir;
    {
        ForeignHolder other(dir.path());
        const auto refused = AccountsLock::acquire(dir.path(), 0ms);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(),
                  "another program is changing the accounts; try again in a moment");
    }
    // Once the holder's descriptor is closed, the flock is released and acquire succeeds.
    EXPECT_TRUE(AccountsLock::acquire(dir.path(), 0ms).has_value());
}

TEST(AccountsLock, ExcludesOtherThreadsUntilReleased) {
    TempDir dir;
    std::optional<AccountsLock> held;
    held.emplace(*AccountsLock::acquire(dir.path(), 0ms));
    // std::async runs acquire on another thread, and get() waits for its answer. Any lock it took
    // is destroyed on that thread before returning.
    const auto try_elsewhere = [&] {
        return std::async(std::launch::async,
                          [&] { return AccountsLock::acquire(dir.path(), 0ms).has_value(); })
            .get();
    };
    EXPECT_FALSE(try_elsewhere());
    // Destroying the held lock releases it for other threads.
    held.reset();
    EXPECT_TRUE(try_elsewhere());
}

}  // namespace
}  // namespace settings::accounts
