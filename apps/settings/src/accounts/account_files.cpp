#include "accounts/account_files.hpp"

namespace settings::accounts {

::accounts::AccountStore load_account_store(const DirOverride& dir_override) {
    const auto folder = AccountsFolder::resolve(dir_override);
    if (!folder) return {};
    return folder->load_store();
}

std::expected<void, std::string> save_account_store(const DirOverride& dir_override,
                                                    const ::accounts::AccountStore& store) {
    const auto folder = AccountsFolder::resolve(dir_override);
    if (!folder) return std::unexpected(std::string(no_config_dir));
    const auto locked = folder->lock();
    if (!locked) return std::unexpected(locked.error());
    return locked->save_store(store);
}

::accounts::SecretVault open_secret_vault(const DirOverride& dir_override) {
    if (const auto folder = AccountsFolder::resolve(dir_override)) return folder->open_vault();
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
