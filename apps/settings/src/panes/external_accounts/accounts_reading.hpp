#pragma once

// What the External Accounts page reads of the account files: the lists, the sync statuses and
// where the vault keeps its key as its file says, and, apart, which accounts have a saved
// credential. A store of the usual size is read on the interface thread when the page opens; a
// large one (tens of thousands of accounts, up to the 16 MiB a store may hold) on a worker, the
// page saying it reads meanwhile.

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
    // The vault's file is sealed under the owner-only local key: no Secret Service keeps it.
    bool local_vault_key = false;
};

// Recovers an interrupted change, runs the one-time import, and reads the lists and statuses the
// page shows, and where the vault's key is kept as its file says. Files only: the vault is asked
// apart (read_vault_facts).
AccountsReading read_accounts(const settings::accounts::DirOverride& dir);

// What the page shows of the vault, which it opens and closes again: no secret stays.
struct VaultFacts {
    // The accounts of `ids` whose saved credential is not empty.
    std::vector<std::string> saved_credentials;
};

// Opening the vault asks the Secret Service for its key, which may answer late or never: call it
// from a worker only.
VaultFacts read_vault_facts(const settings::accounts::DirOverride& dir,
                            const std::vector<std::string>& ids);

// Each account id of the lists.
std::vector<std::string> listed_ids(const settings::accounts::AccountLists& lists);

// Above this the account files are read off the interface thread.
inline constexpr std::uintmax_t kReadHereLimit = std::uintmax_t{512} * 1024;

// Whether the account store, or a legacy file it may import, is larger than kReadHereLimit.
bool reads_long(const settings::accounts::DirOverride& dir);

}  // namespace settings::panes::external_accounts
