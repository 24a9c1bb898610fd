#include "accounts/remove_account.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "accounts/accounts_lock.hpp"
#include "accounts/mutation_journal.hpp"

namespace settings::accounts {

namespace {

constexpr std::string_view operation_name = "account removal";

MutationResult fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace

std::expected<void, std::string> remove_account(const DirOverride& dir_override, AccountKind kind,
                                                const ::accounts::AccountId& id) {
    std::optional<AccountsLock> lock;
    if (const auto dir = accounts_dir(dir_override)) {
        auto acquired = AccountsLock::acquire(*dir);
        if (!acquired) return fail(acquired.error());
        lock = std::move(*acquired);
    }

    const ::accounts::AccountStore store = load_account_store(dir_override);
    if (const auto* stored = store.get(id); stored && stored->type_id != account_type_id(kind)) {
        return fail("account type changed before removal; refresh Settings and try again");
    }
    const ::accounts::status::AccountSyncStatusStore statuses = load_sync_statuses(dir_override);
    if (auto begun = begin_account_mutation(dir_override, store, statuses); !begun) return begun;

    ::accounts::SecretVault vault = open_secret_vault(dir_override);
    std::optional<mirn::secret::SecretString> removed_secret = vault.get(id);
    const bool secret_removed = vault.remove(id);
    if (secret_removed) {
        if (auto saved = vault.try_save(); !saved) {
            (void)clear_account_mutation(dir_override);
            return fail(fmt::format("could not remove saved credential: {}", saved.error()));
        }
    }
    const auto restore_secret = [&]() -> MutationResult {
        if (!secret_removed) return {};
        return store_vault_secret(dir_override, id, removed_secret);
    };

    ::accounts::AccountStore remaining = store;
    remaining.remove(id);
    if (auto saved = save_account_store(dir_override, remaining); !saved) {
        const MutationResult restored = restore_secret();
        if (restored) (void)clear_account_mutation(dir_override);
        return fail(append_rollback_failure(
            fmt::format("could not remove account metadata: {}", saved.error()), restored));
    }

    ::accounts::status::AccountSyncStatusStore remaining_statuses = statuses;
    remaining_statuses.remove(id);
    if (auto saved = save_sync_statuses(dir_override, remaining_statuses); !saved) {
        std::vector<std::string> undo_failures;
        if (auto restored = save_account_store(dir_override, store); !restored) {
            undo_failures.push_back(restored.error());
        }
        if (auto restored = restore_secret(); !restored) undo_failures.push_back(restored.error());
        std::string message =
            fmt::format("could not remove account sync status: {}", saved.error());
        if (undo_failures.empty()) {
            (void)clear_account_mutation(dir_override);
            return fail(std::move(message));
        }
        return fail(
            fmt::format("{}; rollback also failed: {}", message, fmt::join(undo_failures, "; ")));
    }

    return commit_account_mutation(dir_override, operation_name);
}

}  // namespace settings::accounts
