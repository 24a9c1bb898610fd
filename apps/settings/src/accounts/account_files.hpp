#pragma once

// The application's entry points to the account files. Every operation takes the accounts folder
// override first; without one the accounts folder is the accounts module's default.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "accounts/account.hpp"
#include "accounts/account_store.hpp"
#include "accounts/secret_vault.hpp"
#include "accounts/sync_status.hpp"

namespace settings::accounts {

using DirOverride = std::optional<std::filesystem::path>;

inline constexpr std::string_view no_config_dir = "no config dir";

// The override when one is given, else the default accounts folder, else none.
std::optional<std::filesystem::path> accounts_dir(const DirOverride& dir_override);

// The stored accounts; an empty store when there is no folder or the file cannot be loaded. A
// file that exists but cannot be read stays untouched: saving over it is refused.
::accounts::AccountStore load_account_store(const DirOverride& dir_override);

::accounts::status::AccountSyncStatusStore load_sync_statuses(const DirOverride& dir_override);

std::expected<void, std::string> save_account_store(const DirOverride& dir_override,
                                                    const ::accounts::AccountStore& store);

std::expected<void, std::string> save_sync_statuses(
    const DirOverride& dir_override, const ::accounts::status::AccountSyncStatusStore& statuses);

::accounts::SecretVault open_secret_vault(const DirOverride& dir_override);

// A fresh account: no display name, a null config, enabled, tint 0 and no owner.
::accounts::Account new_account(::accounts::AccountId id, ::accounts::AccountTypeId type_id);

std::vector<::accounts::Account> clone_accounts(std::span<const ::accounts::Account> accounts);

}  // namespace settings::accounts
