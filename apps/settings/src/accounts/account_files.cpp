#include "accounts/account_files.hpp"

#include "accounts/paths.hpp"

namespace settings::accounts {

std::optional<std::filesystem::path> accounts_dir(const DirOverride& dir_override) {
    if (dir_override) return dir_override;
    return ::accounts::config_root();
}

::accounts::AccountStore load_account_store(const DirOverride& dir_override) {
    const auto dir = accounts_dir(dir_override);
    if (!dir) return {};
    auto store = ::accounts::AccountStore::load_in(*dir);
    if (!store) return {};
    return std::move(*store);
}

::accounts::status::AccountSyncStatusStore load_sync_statuses(const DirOverride& dir_override) {
    const auto dir = accounts_dir(dir_override);
    if (!dir) return {};
    return ::accounts::status::AccountSyncStatusStore::load_in(*dir);
}

std::expected<void, std::string> save_account_store(const DirOverride& dir_override,
                                                    const ::accounts::AccountStore& store) {
    const auto dir = accounts_dir(dir_override);
    if (!dir) return std::unexpected(std::string(no_config_dir));
    return store.save_in(*dir);
}

std::expected<void, std::string> save_sync_statuses(
    const DirOverride& dir_override, const ::accounts::status::AccountSyncStatusStore& statuses) {
    const auto dir = accounts_dir(dir_override);
    if (!dir) return std::unexpected(std::string(no_config_dir));
    return statuses.save_in(*dir);
}

::accounts::SecretVault open_secret_vault(const DirOverride& dir_override) {
    if (dir_override) return ::accounts::SecretVault::open_in(*dir_override);
    return ::accounts::SecretVault::open();
}

::accounts::Account new_account(::accounts::AccountId id, ::accounts::AccountTypeId type_id) {
    ::accounts::Account account;
    account.id = std::move(id);
    account.type_id = std::move(type_id);
    return account;
}

std::vector<::accounts::Account> clone_accounts(std::span<const ::accounts::Account> accounts) {
    return {accounts.begin(), accounts.end()};
}

}  // namespace settings::accounts
