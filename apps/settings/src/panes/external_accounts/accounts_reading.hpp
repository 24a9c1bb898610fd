#pragma once

// What the External Accounts page reads of the account files: the lists, the sync statuses,
// where the vault keeps its key and which accounts have a saved credential. A store of the usual
// size is read on the interface thread when the page opens; a large one (tens of thousands of
// accounts, up to the 16 MiB a store may hold) on a worker, the page saying it reads meanwhile.

#include <cstdint>
#include <string>
#include <vector>

#include "account_store/sync_status.hpp"
#include "accounts/account_lists.hpp"
#include "accounts/accounts_folder.hpp"

namespace settings::panes::external_accounts {

struct AccountsReading {
    settings::accounts::AccountLists lists;
    ::mirn::account_store::status::AccountSyncStatusStore statuses;
    // The vault keeps its key in the owner-only local file: no Secret Service kept it.
    bool local_vault_key = false;
    // The accounts whose saved credential is not empty.
    std::vector<std::string> saved_credentials;
};

// Recovers an interrupted change, runs the one-time import, and reads what the page shows.
AccountsReading read_accounts(const settings::accounts::DirOverride& dir);

// Above this the account files are read off the interface thread.
inline constexpr std::uintmax_t kReadHereLimit = std::uintmax_t{512} * 1024;

// Whether the account store, or a legacy file it may import, is larger than kReadHereLimit.
bool reads_long(const settings::accounts::DirOverride& dir);

}  // namespace settings::panes::external_accounts
