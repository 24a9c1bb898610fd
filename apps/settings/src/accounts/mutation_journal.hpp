#pragma once

// The journal that makes a change of several account files all-or-nothing. Before a change,
// begin_account_mutation records the account store, the sync statuses and the vault file's bytes
// in "mutation-journal.json"; deleting that file commits the change. A journal still present
// means a change was interrupted, and roll_back_account_mutation restores what it recorded.
//
// A change runs on a LockedAccountsFolder from begin to commit, so that no other program changes
// the accounts in between.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account_store/account_store.hpp"
#include "account_store/ids.hpp"
#include "account_store/sync_status.hpp"
#include "accounts/accounts_folder.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "secret/secret_string.hpp"

namespace settings::accounts {

inline constexpr std::string_view kJournalFileName = "mutation-journal.json";

struct AccountMutationJournal {
    ::mirn::account_store::AccountStore previous_store;
    ::mirn::account_store::status::AccountSyncStatusStore previous_statuses;
    // The vault file exactly as stored (enciphered), or none when there was no vault file.
    std::optional<std::vector<std::uint8_t>> previous_vault_ciphertext;

    friend bool operator==(const AccountMutationJournal&, const AccountMutationJournal&) = default;
};

inline auto json_record(std::type_identity<AccountMutationJournal>) {
    using namespace mirn::json;
    using J = AccountMutationJournal;
    return record<J>("AccountMutationJournal", field("previous_store", &J::previous_store),
                     field("previous_statuses", &J::previous_statuses),
                     field("previous_vault_ciphertext", &J::previous_vault_ciphertext));
}

std::expected<std::string, mirn::json::Error> write_journal_json(
    const AccountMutationJournal& journal);
std::expected<AccountMutationJournal, mirn::json::Error> read_journal_json(std::string_view text);

using MutationResult = std::expected<void, std::string>;

std::filesystem::path journal_path(const AccountsFolder& folder);

// Undoes any interrupted change first, then records `store`, `statuses` and the vault file. Fails
// without writing when a file it must record exists but cannot be read.
MutationResult begin_account_mutation(
    const LockedAccountsFolder& folder, const ::mirn::account_store::AccountStore& store,
    const ::mirn::account_store::status::AccountSyncStatusStore& statuses);

// Restores the recorded state, if a journal is present, then removes the journal. Stops at the
// first failure and leaves the journal in place. Takes the accounts lock only when there is a
// journal.
MutationResult roll_back_account_mutation(const AccountsFolder& folder);
MutationResult roll_back_account_mutation(const LockedAccountsFolder& folder);

MutationResult clear_account_mutation(const LockedAccountsFolder& folder);

// Removes the journal; when that fails, rolls the change back. `operation` names the change in
// the failure text ("account save", "account removal").
MutationResult commit_account_mutation(const LockedAccountsFolder& folder,
                                       std::string_view operation);

// `message`, followed by the rollback's failure when there was one.
std::string append_rollback_failure(std::string message, const MutationResult& rollback);

// Sets (or, given none, removes) the secret of `id` in the vault and saves the vault.
MutationResult store_vault_secret(const LockedAccountsFolder& folder,
                                  const ::mirn::account_store::AccountId& id,
                                  std::optional<mirn::secret::SecretString> secret);

// Start-up recovery: rolls back an interrupted change, then moves a vault key kept in the local
// key file into the Secret Service when one answers now. A failure is only logged.
void recover_interrupted_account_mutation(const DirOverride& dir_override);

// The first step of the recovery, on its own: files only. The folder, when it has nothing
// journaled any more, for the second step.
std::optional<AccountsFolder> roll_back_interrupted_account_mutation(
    const DirOverride& dir_override);

// Whether the folder's vault file is sealed under the owner-only local key: its header says so
// without asking any key store, so on any thread.
bool vault_sealed_under_local_key(const AccountsFolder& folder);

// The second step of the recovery, on its own. It asks the Secret Service, which may answer late
// or never: call it from a worker.
void move_vault_key_to_preferred_place(const AccountsFolder& folder);

}  // namespace settings::accounts
