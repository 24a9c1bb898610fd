#pragma once

#include <expected>
#include <string>

#include "account_store/ids.hpp"
#include "accounts/account_kind.hpp"
#include "accounts/accounts_folder.hpp"

namespace settings::accounts {

// Removes an account's credential, its store entry and its sync status as one journaled change,
// under the accounts lock. Each failed step undoes the ones before it; a change that cannot be
// undone leaves the journal for the next recovery. A vault that cannot be read fails the removal:
// the credential would stay in it, readable again once its key comes back.
std::expected<void, std::string> remove_account(const LockedAccountsFolder& folder,
                                                AccountKind kind,
                                                const ::mirn::account_store::AccountId& id);

// The same in the folder of the override, which it resolves and locks.
std::expected<void, std::string> remove_account(const DirOverride& dir_override, AccountKind kind,
                                                const ::mirn::account_store::AccountId& id);

}  // namespace settings::accounts
