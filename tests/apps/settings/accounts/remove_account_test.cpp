/*
 * Drives remove_account against a seeded accounts folder, checking that it takes one account out
 * of the account store, the sync statuses and the secret vault, and leaves no journal behind.
 * Snapshot compares the folder's files before and after, so the failing cases can show that a
 * refused or failed removal changes nothing. ScriptedFileOps counts file operations and crashes or
 * fails a chosen call or every write to a chosen file. After a simulated crash,
 * recover_interrupted_account_mutation must bring the folder back to its state before the removal.
 */
#include "accounts/remove_account.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "accounts/accounts_lock.hpp"
#include "accounts_fixture.hpp"

namespace settings::accounts {
namespace {

using ::mirn::account_store::AccountId;
using ::mirn::account_store::testing::read_bytes;

using ::mirn::account_store::testing::ScriptedFileOps;
using ::mirn::account_store::testing::SimulatedCrash;
using testing::Snapshot;

class RemoveAccount : public testing::AccountsFixture {
  protected:
    // An account counts as removed only when all four agree: no store entry, no status, no vault
    // credential, and no journal left over.
    void expect_removed(const char* id) {
        EXPECT_EQ(load_account_store(dir).get(AccountId(id)), nullptr);
        EXPECT_EQ(folder().load_statuses().get(AccountId(id)), nullptr);
        EXPECT_FALSE(open_secret_vault(dir).get(AccountId(id)).has_value());
        EXPECT_EQ(snapshot().journal, std::nullopt);
    }
};

TEST_F(RemoveAccount, RemovesTheCredentialTheEntryAndTheStatus) {
    seed();
    ASSERT_TRUE(remove_account(dir, AccountKind::webdav, AccountId("d1")).has_value());
    expect_removed("d1");
    EXPECT_NE(load_account_store(dir).get(AccountId("m1")), nullptr);
    EXPECT_EQ(open_secret_vault(dir).get(AccountId("m1"))->view(), "pw-m1");
}

// Even with no store entry for d1, the removal succeeds and still clears its status and its
// credential.
TEST_F(RemoveAccount, AnIdTheStoreDoesNotHoldIsStillRemovedFromVaultAndStatuses) {
    seed();
    ::mirn::account_store::AccountStore store = load_account_store(dir);
    store.remove(AccountId("d1"));
    ASSERT_TRUE(save_account_store(dir, store));
    ASSERT_TRUE(remove_account(dir, AccountKind::caldav, AccountId("d1")).has_value());
    expect_removed("d1");
}

// d1 is removed as webdav above; asking to remove it as mail is refused and leaves every file as
// it was.
TEST_F(RemoveAccount, RefusesWhenTheAccountChangedTypeAndChangesNothing) {
    seed();
    const Snapshot before = snapshot();
    const auto removed = remove_account(dir, AccountKind::mail, AccountId("d1"));
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error(),
              "account type changed before removal; refresh Settings and try again");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RemoveAccount, WaitsWhileAnotherProgramChangesTheAccounts) {
    seed();
    const Snapshot before = snapshot();
    // Takes the accounts lock as another process would, with an exclusive non-blocking flock on
    // the same lock file.
    const int other = ::open(file(kAccountsLockFileName).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    auto removal = std::async(std::launch::async, [&] {
        return remove_account(dir, AccountKind::webdav, AccountId("d1"));
    });
    // The removal runs on its own thread and is given 100 ms to act while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Nothing changed while the other program held the lock.
    EXPECT_EQ(snapshot(), before);
    ::close(other);
    // Closing the descriptor drops the flock, after which the waiting removal completes.
    ASSERT_TRUE(removal.get().has_value());
    expect_removed("d1");
}

// The credential would stay in the vault, readable again once its key comes back: the removal
// fails and changes nothing.
TEST_F(RemoveAccount, AnUnreadableVaultFailsTheRemovalAndChangesNothing) {
    seed();
    // Flipping the low bit of the vault's last byte leaves a vault that cannot be read, so the
    // credential cannot be taken out of it.
    std::string vault = *snapshot().vault_bytes;
    vault.back() ^= 0x01;
    ::mirn::account_store::testing::write_bytes(file(::mirn::account_store::kVaultFileName),
                                                vault);
    const Snapshot before = snapshot();

    const auto removed = remove_account(dir, AccountKind::webdav, AccountId("d1"));
    ASSERT_FALSE(removed.has_value());
    // The error names the failed step and ends by saying the account was kept; the vault file must
    // still hold the altered bytes.
    EXPECT_TRUE(removed.error().starts_with("could not remove the saved credential: "))
        << removed.error();
    EXPECT_TRUE(removed.error().ends_with("; the account was kept")) << removed.error();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(
        ::mirn::account_store::testing::read_bytes(file(::mirn::account_store::kVaultFileName)),
        vault);
}

// The four steps of a removal, each a file operation: 0 journal written, 1 vault written, 2 store
// written, 3 statuses written, 4 journal removed (the commit).
constexpr std::size_t kRemovalSteps = 5;

// Each pass starts from a freshly seeded folder and crashes the removal at file operation `step`.
// A count of step + 1 shows that nothing ran after the crash: three calls when step is 2.
TEST_F(RemoveAccount, ACrashAtAnyStepIsRecoveredToTheStateBefore) {
    for (std::size_t step = 0; step < kRemovalSteps; ++step) {
        SCOPED_TRACE("crash at step " + std::to_string(step));
        std::filesystem::remove_all(*dir);
        seed();
        const Snapshot before = snapshot();
        {
            // ops lives only in this block, so the recovery below runs after it is gone.
            ScriptedFileOps ops;
            ops.act_on_call(step, ScriptedFileOps::Action::crash);
            EXPECT_THROW((void)remove_account(dir, AccountKind::webdav, AccountId("d1")),
                         SimulatedCrash);
            EXPECT_EQ(ops.calls(), step + 1);
        }
        // Past the first step the files disagree until recovery.
        if (step > 1) {
            EXPECT_NE(snapshot(), before);
        }
        // Recovery must restore every file, whichever step the crash hit, the final journal
        // removal included.
        recover_interrupted_account_mutation(dir);
        EXPECT_EQ(snapshot(), before);
        // Recovery puts the recorded vault file back byte for byte.
        EXPECT_EQ(snapshot().vault_bytes, before.vault_bytes);
    }
}

// Unlike a crash, a failed step returns an error and the removal undoes its own changes, so the
// files match the snapshot without calling recovery. Each prefix names the failed step; a failure
// at step 4, clearing the journal, is reported as rolled back.
TEST_F(RemoveAccount, AFailedStepLeavesTheStateBefore) {
    struct Case {
        std::size_t step;
        const char* expected_prefix;
    };
    const Case cases[] = {
        {0, "could not persist account transaction intent: injected failure"},
        {1, "could not remove saved credential: injected failure"},
        {2, "could not remove account metadata: injected failure"},
        {3, "could not remove account sync status: injected failure"},
        {4,
         "could not complete account removal: could not clear account transaction intent: "
         "injected failure at step 4; changes were rolled back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("failure at step " + std::to_string(c.step));
        std::filesystem::remove_all(*dir);
        seed();
        const Snapshot before = snapshot();
        ScriptedFileOps ops;
        ops.act_on_call(c.step, ScriptedFileOps::Action::fail);
        const auto removed = remove_account(dir, AccountKind::webdav, AccountId("d1"));
        ASSERT_FALSE(removed.has_value());
        EXPECT_TRUE(removed.error().starts_with(c.expected_prefix)) << removed.error();
        EXPECT_EQ(snapshot(), before);
    }
}

// A file that keeps refusing writes also blocks the undo of that file; whatever is left must be
// put right by the next recovery.
TEST_F(RemoveAccount, AFileThatKeepsFailingIsRecoveredLater) {
    struct Case {
        std::string_view file;
        const char* expected_prefix;
    };
    const Case cases[] = {
        {kJournalFileName, "could not persist account transaction intent: "},
        {::mirn::account_store::kVaultFileName, "could not remove saved credential: "},
        {::mirn::account_store::kAccountStoreFileName, "could not remove account metadata: "},
        {::mirn::account_store::kSyncStatusFileName, "could not remove account sync status: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(*dir);
        seed();
        const Snapshot before = snapshot();
        {
            ScriptedFileOps ops;
            // Every write to the named file fails, not just one call, so the error prefix is that
            // of the first step touching that file.
            ops.fail_file(std::string(c.file));
            const auto removed = remove_account(dir, AccountKind::webdav, AccountId("d1"));
            ASSERT_FALSE(removed.has_value());
            EXPECT_TRUE(removed.error().starts_with(c.expected_prefix)) << removed.error();
        }
        // Recovery runs with no scripted failures and must reach the state before the removal.
        recover_interrupted_account_mutation(dir);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(RemoveAccount, AFailedUndoIsReportedAndLeavesTheJournalForRecovery) {
    seed();
    const Snapshot before = snapshot();
    {
        // The store write fails, and so does the vault write that would undo the credential.
        ScriptedFileOps ops;
        ops.fail_file(std::string(::mirn::account_store::kAccountStoreFileName));
        ops.act_on_call(3, ScriptedFileOps::Action::fail);
        const auto removed = remove_account(dir, AccountKind::webdav, AccountId("d1"));
        ASSERT_FALSE(removed.has_value());
        // The error reports both the failed store write and the failed undo.
        EXPECT_NE(removed.error().find("; rollback also failed: "), std::string::npos)
            << removed.error();
        // Because the undo failed, the journal stays on disk for recovery to use.
        EXPECT_TRUE(snapshot().journal.has_value());
    }
    recover_interrupted_account_mutation(dir);
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace settings::accounts
