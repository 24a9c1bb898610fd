/*
 * Loads and saves the per-account sync status map in the accounts folder through store_file, so an
 * unreadable status file is reported and kept instead of being overwritten.
 */
#include "account_store/sync_status.hpp"

#include "account_store/paths.hpp"
#include "account_store/store_file.hpp"

namespace mirn::account_store::status {

namespace {

constexpr std::string_view kWhat = "account sync status file";

std::filesystem::path status_path(const std::filesystem::path& accounts_dir) {
    return accounts_dir / kSyncStatusFileName;
}

}  // namespace

AccountSyncStatusStore AccountSyncStatusStore::load_in(const std::filesystem::path& accounts_dir) {
    auto loaded = store_file::load<AccountSyncStatusStore>(kWhat, status_path(accounts_dir));
    // A failure gives an empty store carrying the error; a missing file gives an empty store with
    // no error.
    if (!loaded) {
        AccountSyncStatusStore unreadable;
        unreadable.load_error = std::move(loaded.error());
        return unreadable;
    }
    return loaded->value_or(AccountSyncStatusStore{});
}

std::expected<void, std::string> AccountSyncStatusStore::save_in(
    const std::filesystem::path& accounts_dir) const {
    // store_file::save loads the file on disk again first, so this refuses while that file is
    // unreadable, whatever load_error holds.
    return store_file::save(kWhat, status_path(accounts_dir), *this);
}

std::expected<void, std::string> AccountSyncStatusStore::check_replaceable_in(
    const std::filesystem::path& accounts_dir) {
    return store_file::check_replaceable<AccountSyncStatusStore>(kWhat, status_path(accounts_dir));
}

const AccountSyncStatus* AccountSyncStatusStore::get(const AccountId& id) const {
    const auto found = statuses.find(id);
    // The pointer is into statuses and lasts until that entry is removed.
    return found == statuses.end() ? nullptr : &found->second;
}

bool AccountSyncStatusStore::remove(const AccountId& id) { return statuses.erase(id) > 0; }

}  // namespace mirn::account_store::status
