/*
 * Gives callers that hold a folder override one call each to load, read and save the account
 * store, open the secret vault and make a new account. Each call resolves the AccountsFolder
 * first. They differ in how they answer when no folder resolves: an empty store, an error, or the
 * vault's own default open.
 */
#include "accounts/account_files.hpp"

#include <utility>

namespace settings::accounts {

::mirn::account_store::AccountStore load_account_store(const DirOverride& dir_override) {
    const auto folder = AccountsFolder::resolve(dir_override);
    // No folder reads as an empty store, not as an error.
    if (!folder) return {};
    return folder->load_store();
}

std::expected<::mirn::account_store::AccountStore, std::string> read_account_store(
    const DirOverride& dir_override) {
    const auto folder = AccountsFolder::resolve(dir_override);
    // With no folder there is no store file that could have failed, so the empty store is a
    // success here.
    if (!folder) return ::mirn::account_store::AccountStore{};
    ::mirn::account_store::AccountStore store = folder->load_store();
    // The failure already says that the store could not be read, and why.
    if (std::optional<std::string> failure = folder->store_failure()) {
        return std::unexpected(std::move(*failure));
    }
    return store;
}

std::expected<void, std::string> save_account_store(
    const DirOverride& dir_override, const ::mirn::account_store::AccountStore& store) {
    const auto folder = AccountsFolder::resolve(dir_override);
    if (!folder) return std::unexpected(std::string(kNoConfigDir));
    // Saving takes the folder lock first and passes on the lock's error if it cannot be had.
    const auto locked = folder->lock();
    if (!locked) return std::unexpected(locked.error());
    return locked->save_store(store);
}

::mirn::account_store::SecretVault open_secret_vault(const DirOverride& dir_override) {
    if (const auto folder = AccountsFolder::resolve(dir_override)) return folder->open_vault();
    // Without a folder, the vault opens with no arguments.
    return ::mirn::account_store::SecretVault::open();
}

::mirn::account_store::Account new_account(::mirn::account_store::AccountId id,
                                           ::mirn::account_store::AccountTypeId type_id) {
    ::mirn::account_store::Account account;
    account.id = std::move(id);
    account.type_id = std::move(type_id);
    return account;
}

}  // namespace settings::accounts
