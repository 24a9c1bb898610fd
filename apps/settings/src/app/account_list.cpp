/*
 * Holds the account store for the window. A store of the usual size is read in place; a large one
 * is read on a pool worker, and the folder keeps the result for current() to pick up.
 */
#include "app/account_list.hpp"

#include <utility>

#include "panes/external_accounts/accounts_reading.hpp"
#include "panes/kit/latest_listing.hpp"

namespace settings {

namespace {

using ::mirn::account_store::AccountStore;

std::shared_ptr<const AccountStore> empty_store() {
    return std::make_shared<const AccountStore>();
}

}  // namespace

AccountList::AccountList(const accounts::DirOverride& dir)
    : folder_(accounts::AccountsFolder::resolve(dir)), dir_(dir), store_(empty_store()) {
    reload();
}

void AccountList::reload() {
    // With no resolvable folder, the list keeps the empty store set by the constructor.
    if (!folder_) return;
    large_ = panes::external_accounts::reads_long(dir_);
    if (!large_) {
        store_ = folder_->kept_store();
        return;
    }
    // exchange returns the previous flag, so a reload while a reading runs starts nothing. The
    // worker clears the flag when it is done.
    if (reading_->exchange(true)) return;
    panes::spawn_listing_load([folder = *folder_, reading = reading_] {
        (void)folder.kept_store();
        reading->store(false);
    });
}

std::shared_ptr<const AccountStore> AccountList::current() const {
    // Picks up the folder's latest kept reading. When there is none yet, the previous pointer
    // stays.
    if (large_ && folder_) {
        if (auto last = folder_->last_kept_store()) store_ = std::move(last);
    }
    return store_;
}

}  // namespace settings
