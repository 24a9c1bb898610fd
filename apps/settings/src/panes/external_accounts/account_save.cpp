/*
 * Writes a drafted account and its credential into the locked accounts folder, inside a mutation
 * journal that is begun before any write and committed or cleared after. The credential goes to
 * the vault first, with its previous value held, then the account goes to the store. If the store
 * cannot be saved, the old credential is put back. replace_saved_credential changes only the vault
 * entry.
 */
#include "panes/external_accounts/account_save.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "accounts/account_files.hpp"
#include "accounts/mutation_journal.hpp"
#include "log/log.hpp"
#include "panes/external_accounts/accounts_messages.hpp"

namespace settings::panes::external_accounts {
namespace {

using settings::accounts::AccountsFolder;
using settings::accounts::LockedAccountsFolder;

// Fails with kNoConfigDir when no folder resolves; otherwise it passes on the lock's own result.
std::expected<LockedAccountsFolder, std::string> locked_folder(
    const settings::accounts::DirOverride& dir_override) {
    const auto folder = AccountsFolder::resolve(dir_override);
    if (!folder) return std::unexpected(std::string(settings::accounts::kNoConfigDir));
    return folder->lock();
}

}  // namespace

std::expected<void, std::string> save_account(const settings::accounts::DirOverride& dir_override,
                                              const AccountDraft& draft, bool store_credential) {
    auto folder = locked_folder(dir_override);
    if (!folder) return std::unexpected(std::move(folder).error());
    const ::mirn::account_store::AccountId& id = draft.account.id;
    ::mirn::account_store::AccountStore store = folder->load_store();
    const auto statuses = folder->load_statuses();
    // The journal is begun before the vault or the store is touched; a failure here returns before
    // either is touched.
    if (auto begun = settings::accounts::begin_account_mutation(*folder, store, statuses); !begun) {
        return std::unexpected(std::move(begun).error());
    }

    std::optional<mirn::secret::SecretString> previous_secret;
    if (store_credential) {
        ::mirn::account_store::SecretVault vault = folder->open_vault();
        // The old secret, possibly absent, is kept so that a failed store save can restore it.
        previous_secret = vault.get(id);
        vault.put(id, draft.credential);
        if (auto saved = vault.try_save(); !saved) {
            (void)settings::accounts::clear_account_mutation(*folder);
            return std::unexpected(fmt::format("could not save credential: {}", saved.error()));
        }
    }

    store.upsert(draft.account);
    if (auto saved = folder->save_store(store); !saved) {
        if (store_credential) {
            // Puts the previous secret back. If that fails too, both errors are returned and the
            // journal is left as begun.
            const auto undone =
                settings::accounts::store_vault_secret(*folder, id, std::move(previous_secret));
            if (!undone) {
                return std::unexpected(
                    fmt::format("could not persist account: {}; credential rollback also failed: {}",
                                saved.error(), undone.error()));
            }
        }
        (void)settings::accounts::clear_account_mutation(*folder);
        mirn::log::warn("failed to persist account metadata",
                        {{mirn::log::field::kOp, "account_store_save"},
                         {mirn::log::field::kError, saved.error()}});
        return std::unexpected(fmt::format("could not persist account: {}", saved.error()));
    }
    // Success hands back the commit's own result.
    return settings::accounts::commit_account_mutation(*folder, msg::kSaveOperation);
}

std::expected<void, std::string> save_checked_account(
    const settings::accounts::DirOverride& dir_override, const DraftInputs& inputs,
    bool store_credential) {
    // The draft is built before save_account takes the lock, so a vault read for an edit happens
    // before locking.
    auto draft = build_account_draft(dir_override, inputs);
    if (!draft) return std::unexpected(std::move(draft).error());
    return save_account(dir_override, *draft, store_credential);
}

std::expected<void, std::string> replace_saved_credential(
    const settings::accounts::DirOverride& dir_override, const ::mirn::account_store::AccountId& id,
    mirn::secret::SecretString secret) {
    auto folder = locked_folder(dir_override);
    if (!folder) return std::unexpected(std::move(folder).error());
    // No journal is begun here; only the vault entry is written.
    return settings::accounts::store_vault_secret(*folder, id, std::move(secret));
}

}  // namespace settings::panes::external_accounts
