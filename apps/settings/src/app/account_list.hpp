#pragma once

// The accounts the window names in its catalogue and resolves deep links to. A store of the usual
// size is read where it is asked for; a large one (up to the 16 MiB a store may hold) on the
// blocking pool, the list meanwhile being the last reading of it (none before the first), so the
// window never parses megabytes between two frames. The External Accounts page reads the same
// kept reading on its own worker.

#include <atomic>
#include <memory>
#include <optional>

#include "account_store/account_store.hpp"
#include "accounts/accounts_folder.hpp"

namespace settings {

class AccountList {
  public:
    explicit AccountList(const accounts::DirOverride& dir);

    // Reads the store again, or starts its reading, after it may have changed.
    void reload();
    // The store as last read. A large store's reading may land between two calls: a caller keeps
    // the pointer for as long as it uses the accounts.
    std::shared_ptr<const ::mirn::account_store::AccountStore> current() const;

  private:
    std::optional<accounts::AccountsFolder> folder_;
    accounts::DirOverride dir_;
    mutable std::shared_ptr<const ::mirn::account_store::AccountStore> store_;
    bool large_ = false;
    // One reading on the pool at a time: a window reloads at every change of its structure.
    std::shared_ptr<std::atomic<bool>> reading_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace settings
