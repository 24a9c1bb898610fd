#include "accounts/accounts_folder.hpp"

#include "accounts/paths.hpp"

namespace settings::accounts {

std::optional<AccountsFolder> AccountsFolder::resolve(const DirOverride& dir_override) {
    if (dir_override) return AccountsFolder(*dir_override, true);
    if (auto root = ::accounts::config_root()) return AccountsFolder(std::move(*root), false);
    return std::nullopt;
}

::accounts::AccountStore AccountsFolder::load_store() const {
    auto store = ::accounts::AccountStore::load_in(path_);
    if (!store) return {};
    return std::move(*store);
}

::accounts::status::AccountSyncStatusStore AccountsFolder::load_statuses() const {
    return ::accounts::status::AccountSyncStatusStore::load_in(path_);
}

::accounts::SecretVault AccountsFolder::open_vault() const {
    return ::accounts::SecretVault::open_in(path_);
}

std::expected<LockedAccountsFolder, std::string> AccountsFolder::lock() const {
    auto held = AccountsLock::acquire(path_);
    if (!held) return std::unexpected(std::move(held.error()));
    return LockedAccountsFolder(*this, std::move(*held));
}

std::expected<void, std::string> LockedAccountsFolder::save_store(
    const ::accounts::AccountStore& store) const {
    return store.save_in(path());
}

std::expected<void, std::string> LockedAccountsFolder::save_statuses(
    const ::accounts::status::AccountSyncStatusStore& statuses) const {
    return statuses.save_in(path());
}

}  // namespace settings::accounts
