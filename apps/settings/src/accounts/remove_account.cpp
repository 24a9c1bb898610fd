/*
 * Removes an account in three saves: the vault secret, then the account store, then the sync
 * statuses, all inside a mutation journal begun with the store and statuses as loaded here. The
 * overload taking a DirOverride resolves and locks the folder, then hands over to the locked one.
 * A failed save undoes the saves already made. The journal is cleared only when there was nothing
 * to undo or every undo succeeded; otherwise it stays for the next rollback. Success ends in
 * commit_account_mutation.
 */
#include "accounts/remove_account.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "accounts/account_files.hpp"
#include "accounts/mutation_journal.hpp"

namespace settings::accounts {

namespace {

constexpr std::string_view kOperationName = "account removal";

MutationResult removal_failure(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace

std::expected<void, std::string> remove_account(const DirOverride& dir_override, AccountKind kind,
                                                const ::mirn::account_store::AccountId& id) {
    const auto folder = AccountsFolder::resolve(dir_override);
    if (!folder) return removal_failure(std::string(kNoConfigDir));
    const auto locked = folder->lock();
    if (!locked) return removal_failure(locked.error());
    return remove_account(*locked, kind, id);
}

std::expected<void, std::string> remove_account(const LockedAccountsFolder& folder,
                                                AccountKind kind,
                                                const ::mirn::account_store::AccountId& id) {
    const ::mirn::account_store::AccountStore store = folder.load_store();
    // An id that is absent passes this check. An id whose stored type differs from `kind` is
    // refused before any journal is written, so nothing needs undoing.
    if (const auto* stored = store.get(id); stored && stored->type_id != account_type_id(kind)) {
        return removal_failure("account type changed before removal; refresh Settings and try again");
    }
    const ::mirn::account_store::status::AccountSyncStatusStore statuses = folder.load_statuses();
    // The journal records exactly the store and statuses this removal starts from, so a rollback
    // restores that state. A failure from begin is returned unchanged.
    if (auto begun = begin_account_mutation(folder, store, statuses); !begun) return begun;

    ::mirn::account_store::SecretVault vault = folder.open_vault();
    // A vault file that exists but cannot be read fails the removal. Nothing has been saved yet,
    // so the journal is simply cleared. When there is no vault file at all, the removal goes on.
    if (!vault.readable() && vault.has_file()) {
        (void)clear_account_mutation(folder);
        return removal_failure(fmt::format("could not remove the saved credential: {}; the account was kept",
                                *vault.unreadable_reason()));
    }
    // The secret is copied out before it is removed so restore_secret can put it back. When remove
    // reports nothing removed, the vault is not saved and restore_secret does nothing.
    std::optional<mirn::secret::SecretString> removed_secret = vault.get(id);
    const bool secret_removed = vault.remove(id);
    if (secret_removed) {
        if (auto saved = vault.try_save(); !saved) {
            (void)clear_account_mutation(folder);
            return removal_failure(fmt::format("could not remove saved credential: {}", saved.error()));
        }
    }
    const auto restore_secret = [&]() -> MutationResult {
        if (!secret_removed) return {};
        return store_vault_secret(folder, id, removed_secret);
    };

    ::mirn::account_store::AccountStore remaining = store;
    remaining.remove(id);
    // If the store save fails, only the secret needs undoing. The journal is cleared only if that
    // restore succeeded; otherwise it stays for recovery, and the restore's error is appended.
    if (auto saved = folder.save_store(remaining); !saved) {
        const MutationResult restored = restore_secret();
        if (restored) (void)clear_account_mutation(folder);
        return removal_failure(append_rollback_failure(
            fmt::format("could not remove account metadata: {}", saved.error()), restored));
    }

    ::mirn::account_store::status::AccountSyncStatusStore remaining_statuses = statuses;
    remaining_statuses.remove(id);
    // If the statuses save fails, the original store is saved back and the secret is restored.
    // Both undos are tried even when the first fails, and their errors are joined after the main
    // message.
    if (auto saved = folder.save_statuses(remaining_statuses); !saved) {
        std::vector<std::string> undo_failures;
        if (auto restored = folder.save_store(store); !restored) {
            undo_failures.push_back(restored.error());
        }
        if (auto restored = restore_secret(); !restored) undo_failures.push_back(restored.error());
        std::string message =
            fmt::format("could not remove account sync status: {}", saved.error());
        if (undo_failures.empty()) {
            (void)clear_account_mutation(folder);
            return removal_failure(std::move(message));
        }
        return removal_failure(
            fmt::format("{}; rollback also failed: {}", message, fmt::join(undo_failures, "; ")));
    }

    // All three saves have landed. Deleting the journal makes them final, and commit rolls them
    // back if the deletion fails.
    return commit_account_mutation(folder, kOperationName);
}

}  // namespace settings::accounts
