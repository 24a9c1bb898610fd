#pragma once

#include <expected>
#include <string>

#include "accounts/account_files.hpp"
#include "accounts/account_kind.hpp"
#include "accounts/ids.hpp"

namespace settings::accounts {

// Removes an account's credential, its store entry and its sync status as one journaled change,
// under the accounts lock. Each failed step undoes the ones before it; a change that cannot be
// undone leaves the journal for the next recovery.
std::expected<void, std::string> remove_account(const DirOverride& dir_override, AccountKind kind,
                                                const ::accounts::AccountId& id);

}  // namespace settings::accounts
