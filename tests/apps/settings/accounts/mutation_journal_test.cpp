/*
 * Tests the journal that makes a change to the accounts folder undoable. Begin records the current
 * store, the statuses and the vault ciphertext in an owner-only journal. Rollback writes them back
 * and removes the journal; commit removes the journal, or rolls back when that fails; recovery at
 * start rolls back whatever journal it finds. Further cases cover inputs that cannot be read, a
 * corrupt journal, failures injected step by step through ScriptedFileOps, and moving a locally
 * kept vault key into the Secret Service.
 */
#include "accounts/mutation_journal.hpp"

#include <gtest/gtest.h>

#include "accounts_fixture.hpp"
#include "log/capture.hpp"

namespace settings::accounts {
namespace {

using ::mirn::account_store::AccountId;
using ::mirn::account_store::testing::read_bytes;

using ::mirn::account_store::testing::ScriptedFileOps;
using testing::Snapshot;

class MutationJournal : public testing::AccountsFixture {};

TEST_F(MutationJournal, WithoutAJournalNothingHappensAndNothingIsCreated) {
    // With no journal, rollback succeeds, and recovery neither logs nor creates the folder.
    EXPECT_TRUE(roll_back_account_mutation(folder()).has_value());
    mirn::log::CaptureForTesting log;
    recover_interrupted_account_mutation(dir);
    EXPECT_TRUE(log.events().empty());
    EXPECT_FALSE(std::filesystem::exists(*dir));
}

TEST_F(MutationJournal, BeginRecordsTheStateInAnOwnerOnlyFileAndRollbackRestoresIt) {
    seed();
    const Snapshot before = snapshot();
    // The journal keeps the store and statuses passed in, but takes the vault as it lies on disk,
    // by its ciphertext.
    ASSERT_TRUE(begin_account_mutation(locked(), load_account_store(dir), folder().load_statuses()));
    EXPECT_EQ(::mirn::account_store::testing::file_mode(file(kJournalFileName)), 0600);
    const auto journal = read_journal_json(*read_bytes(file(kJournalFileName)));
    ASSERT_TRUE(journal.has_value());
    EXPECT_EQ(journal->previous_store, load_account_store(dir));
    const std::string vault = *before.vault_bytes;
    EXPECT_EQ(journal->previous_vault_ciphertext,
              std::vector<std::uint8_t>(vault.begin(), vault.end()));

    // Every store changes, then the change is abandoned.
    ::mirn::account_store::AccountStore changed;
    // All three files change: a different store, empty statuses, and m1's secret removed by
    // passing nullopt.
    changed.upsert(account("x", type_id::kCaldav));
    ASSERT_TRUE(save_account_store(dir, changed));
    ASSERT_TRUE(locked().save_statuses({}));
    ASSERT_TRUE(store_vault_secret(locked(), AccountId("m1"), std::nullopt));
    ASSERT_NE(snapshot().vault_secrets, before.vault_secrets);

    ASSERT_TRUE(roll_back_account_mutation(folder()).has_value());
    EXPECT_EQ(snapshot(), before);
    // Snapshot equality compares vault secrets only. Equal bytes as well show that rollback wrote
    // back the recorded ciphertext instead of resealing the secrets.
    EXPECT_EQ(snapshot().vault_bytes, before.vault_bytes);
    EXPECT_EQ(
        ::mirn::account_store::testing::file_mode(file(::mirn::account_store::kVaultFileName)),
        0600);
}

TEST_F(MutationJournal, AJournalTakenWithoutAVaultRemovesTheVaultOnRollback) {
    // No vault exists yet, so the journal records none, and rollback must delete the vault created
    // afterwards.
    ASSERT_TRUE(begin_account_mutation(locked(), {}, {}));
    const auto journal = read_journal_json(*read_bytes(file(kJournalFileName)));
    EXPECT_EQ(journal->previous_vault_ciphertext, std::nullopt);
    ASSERT_TRUE(store_vault_secret(locked(), AccountId("m1"), mirn::secret::SecretString("pw")));

    ASSERT_TRUE(roll_back_account_mutation(folder()).has_value());
    EXPECT_EQ(snapshot().vault_bytes, std::nullopt);
    EXPECT_EQ(snapshot().journal, std::nullopt);

    // With the vault already gone the restore still succeeds.
    ASSERT_TRUE(begin_account_mutation(locked(), {}, {}));
    EXPECT_TRUE(roll_back_account_mutation(folder()).has_value());
}

TEST_F(MutationJournal, BeginUndoesAnEarlierInterruptedChangeFirst) {
    seed();
    const Snapshot before = snapshot();
    ASSERT_TRUE(begin_account_mutation(locked(), load_account_store(dir), folder().load_statuses()));
    ASSERT_TRUE(save_account_store(dir, {}));

    // The next change starts from the restored state, and records that.
    ASSERT_TRUE(begin_account_mutation(locked(), {}, {}));
    EXPECT_EQ(snapshot().store, before.store);
    ASSERT_TRUE(clear_account_mutation(locked()));
    EXPECT_EQ(snapshot(), before);
}

// A journal that recorded an empty store or no vault would, on rollback, wipe what the person has.
TEST_F(MutationJournal, BeginRefusesToRecordFilesItCannotRead) {
    // The file to break, and whether to make it a non-empty folder rather than bad JSON. The vault
    // is made a folder because its contents are not parsed as JSON.
    struct Case {
        const char* name;
        std::string_view file;
        bool as_folder;
    };
    const Case cases[] = {
        {"unparsable store", ::mirn::account_store::kAccountStoreFileName, false},
        {"unparsable statuses", ::mirn::account_store::kSyncStatusFileName, false},
        {"unreadable vault", ::mirn::account_store::kVaultFileName, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(*dir);
        if (c.as_folder) {
            std::filesystem::create_directories(file(c.file) / "inside");
        } else {
            ::mirn::account_store::testing::write_bytes(file(c.file), "{broken");
        }
        const Snapshot before = snapshot();
        // Begin must refuse, and must leave even the journal uncreated, as the unchanged snapshot
        // shows.
        const auto begun = begin_account_mutation(locked(), {}, {});
        ASSERT_FALSE(begun.has_value());
        EXPECT_FALSE(begun.error().empty());
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(MutationJournal, AnInvalidJournalBlocksChangesAndIsReportedOnceAtRecovery) {
    seed();
    ::mirn::account_store::testing::write_bytes(file(kJournalFileName), "{\"previous_store\":");
    const Snapshot before = snapshot();

    const auto rolled_back = roll_back_account_mutation(folder());
    ASSERT_FALSE(rolled_back.has_value());
    EXPECT_TRUE(rolled_back.error().starts_with("account transaction intent is invalid: EOF"))
        << rolled_back.error();
    // While the bad journal stays, every new change is refused with the same error.
    EXPECT_EQ(begin_account_mutation(locked(), {}, {}).error(), rolled_back.error());

    mirn::log::CaptureForTesting log;
    // Recovery reports the failure as a single log event with that error, and changes no file.
    recover_interrupted_account_mutation(dir);
    ASSERT_EQ(log.count("could not recover interrupted account mutation"), 1U);
    EXPECT_EQ(log.events().size(), 1U);
    EXPECT_EQ(log.events()[0].field("error"), rolled_back.error());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MutationJournal, RollbackStopsAtTheFirstFailureAndKeepsTheJournal) {
    // Rollback writes store, statuses and vault in that order, then clears the journal. Each case
    // fails one step and expects that step's prefix.
    struct Case {
        const char* name;
        std::string_view failing_file;
        const char* expected_prefix;
    };
    const Case cases[] = {
        {"store", ::mirn::account_store::kAccountStoreFileName,
         "could not recover account metadata: "},
        {"statuses", ::mirn::account_store::kSyncStatusFileName,
         "could not recover account sync status: "},
        {"vault", ::mirn::account_store::kVaultFileName, "could not recover credential vault: "},
        {"journal", kJournalFileName, "could not clear account transaction intent: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(*dir);
        seed();
        const Snapshot before = snapshot();
        ASSERT_TRUE(begin_account_mutation(locked(), load_account_store(dir), folder().load_statuses()));
        ASSERT_TRUE(save_account_store(dir, {}));
        {
            // Failures are injected only while ops lives, so the retry after this block runs
            // undisturbed.
            ScriptedFileOps ops;
            ops.fail_file(std::string(c.failing_file));
            const auto rolled_back = roll_back_account_mutation(folder());
            ASSERT_FALSE(rolled_back.has_value());
            EXPECT_TRUE(rolled_back.error().starts_with(c.expected_prefix)) << rolled_back.error();
            EXPECT_TRUE(snapshot().journal.has_value());
        }
        // Each step is idempotent: a later attempt finishes the job.
        ASSERT_TRUE(roll_back_account_mutation(folder()).has_value());
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(MutationJournal, CommitRemovesTheJournalOrRollsTheChangeBack) {
    seed();
    const Snapshot before = snapshot();
    // A change that begins a journal and then wipes the statuses.
    const auto change = [&] {
        ASSERT_TRUE(begin_account_mutation(locked(), load_account_store(dir), folder().load_statuses()));
        ASSERT_TRUE(locked().save_statuses({}));
    };

    change();
    {
        ScriptedFileOps ops;
        // Only the first file operation fails: clearing the journal at commit. The rollback that
        // follows succeeds, so the message ends with "changes were rolled back".
        ops.act_on_call(0, ScriptedFileOps::Action::fail);
        const auto committed = commit_account_mutation(locked(), "account removal");
        ASSERT_FALSE(committed.has_value());
        EXPECT_EQ(committed.error(),
                  "could not complete account removal: could not clear account transaction "
                  "intent: injected failure at step 0; changes were rolled back");
    }
    EXPECT_EQ(snapshot(), before);

    change();
    {
        ScriptedFileOps ops;
        // Every write of the journal file fails, so the rollback's own final step also fails. Both
        // causes appear in the message, and the journal stays.
        ops.fail_file(std::string(kJournalFileName));
        const auto committed = commit_account_mutation(locked(), "account save");
        ASSERT_FALSE(committed.has_value());
        EXPECT_EQ(committed.error(),
                  "could not complete account save: could not clear account transaction "
                  "intent: injected failure writing mutation-journal.json; recovery also failed: "
                  "could not clear account transaction intent: injected failure writing "
                  "mutation-journal.json");
    }
    ASSERT_TRUE(commit_account_mutation(locked(), "account save").has_value());
    EXPECT_EQ(snapshot().journal, std::nullopt);
    // The failed rollback had already restored the statuses before its journal step failed, so a
    // plain commit now leaves them as seeded.
    EXPECT_EQ(snapshot().statuses, before.statuses);
}

TEST(AppendRollbackFailure, AddsOnlyAFailedRollback) {
    // A successful rollback leaves the message as it is; only an error is appended after "rollback
    // also failed:".
    EXPECT_EQ(append_rollback_failure("could not x", {}), "could not x");
    EXPECT_EQ(append_rollback_failure("could not x", std::unexpected(std::string("disk full"))),
              "could not x; rollback also failed: disk full");
}

TEST_F(MutationJournal, StoreVaultSecretSetsAndRemoves) {
    ASSERT_TRUE(store_vault_secret(locked(), AccountId("a"), mirn::secret::SecretString("pw")));
    EXPECT_EQ(open_secret_vault(dir).get(AccountId("a"))->view(), "pw");
    ASSERT_TRUE(store_vault_secret(locked(), AccountId("a"), std::nullopt));
    EXPECT_FALSE(open_secret_vault(dir).get(AccountId("a")).has_value());
}

// A recovery that starts with nothing to undo moves a vault key kept locally into the Secret
// Service once it answers; the secrets stay readable.
TEST_F(MutationJournal, RecoveryMovesALocalVaultKeyIntoTheSecretService) {
    seed();
    // While the Secret Service is unavailable, recovery keeps the vault key in the local key file.
    recover_interrupted_account_mutation(dir);
    EXPECT_EQ(open_secret_vault(dir).key_source(),
              ::mirn::account_store::KeySource::local_key_file);

    // Once the service answers, the next recovery moves the key there exactly once, and the seeded
    // secret still decrypts.
    keys.secret_service->available = true;
    recover_interrupted_account_mutation(dir);
    const auto vault = open_secret_vault(dir);
    EXPECT_EQ(vault.key_source(), ::mirn::account_store::KeySource::secret_service);
    EXPECT_EQ(vault.get(AccountId("m1"))->view(), "pw-m1");
    EXPECT_EQ(keys.secret_service->stores, 1);
}

}  // namespace
}  // namespace settings::accounts
