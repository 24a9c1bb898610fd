#pragma once

// The application's entry points to the account files, for callers that hold an accounts folder
// override (none: the default folder). Each resolves the folder once and hands it down; code in
// this folder works on an AccountsFolder instead.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account_store/account.hpp"
#include "account_store/account_store.hpp"
#include "account_store/secret_vault.hpp"
#include "accounts/accounts_folder.hpp"

namespace settings::accounts {

inline constexpr std::string_view kNoConfigDir = "no config dir";

// The stored accounts; an empty store when there is no folder or the file cannot be loaded.
::mirn::account_store::AccountStore load_account_store(const DirOverride& dir_override);
// The stored accounts, or why the store file does not read ("the account store could not be
// read: …"): a change that looks an account up must not take a store it could not read for one
// without the account.
std::expected<::mirn::account_store::AccountStore, std::string> read_account_store(
    const DirOverride& dir_override);

// Saves the store under the accounts lock.
std::expected<void, std::string> save_account_store(
    const DirOverride& dir_override, const ::mirn::account_store::AccountStore& store);

// The vault; unreadable with "no config dir" when there is no folder.
::mirn::account_store::SecretVault open_secret_vault(const DirOverride& dir_override);

// A fresh account: no display name, a null config, enabled, tint 0 and no owner.
::mirn::account_store::Account new_account(::mirn::account_store::AccountId id,
                                           ::mirn::account_store::AccountTypeId type_id);

}  // namespace settings::accounts
