/*
 * Resolves an accounts folder and reads and writes the account files in it. Store reads go through
 * one process-wide cache keyed by the store file's path. A second process-wide map notes, per
 * folder, why the last load failed, so callers can tell an empty store from a broken one. Saving
 * exists only on LockedAccountsFolder, which lock() builds from a copy of the folder plus a held
 * AccountsLock, so every save runs under that lock.
 */
#include "accounts/accounts_folder.hpp"

#include "account_store/paths.hpp"
#include "atomic_file/kept_reading.hpp"

namespace settings::accounts {

// An override wins, and is marked as overridden, even when the default place is also known.
std::optional<AccountsFolder> AccountsFolder::resolve(const DirOverride& dir_override) {
    if (dir_override) return AccountsFolder(*dir_override, true);
    if (auto root = ::mirn::account_store::config_root())
        return AccountsFolder(std::move(*root), false);
    return std::nullopt;
}

::mirn::account_store::AccountStore AccountsFolder::load_store() const { return *kept_store(); }

namespace {

// Allocated with new and never deleted, so the cache outlives the destructors of other statics.
mirn::atomic_file::KeptReading<::mirn::account_store::AccountStore>& kept_stores() {
    static auto& kept = *new mirn::atomic_file::KeptReading<
        ::mirn::account_store::AccountStore>;  // see kept_reading.hpp
    return kept;
}

// Why each folder's store last failed to load, beside the kept readings (which hold the empty
// store then): the page and the window say so rather than show an empty list.
FolderNotes& store_failures() {
    static auto& failures = *new FolderNotes;  // see kept_reading.hpp
    return failures;
}

}  // namespace

std::shared_ptr<const ::mirn::account_store::AccountStore> AccountsFolder::kept_store() const {
    // The loader runs only when the cache reads the file. It records the failure reason, or clears
    // it on success, so store_failure() describes the version now cached.
    return kept_stores().get(path_ / ::mirn::account_store::kAccountStoreFileName, [&] {
        auto store = ::mirn::account_store::AccountStore::load_in(path_);
        // The store's reading logs why, with the file and the reader's words.
        store_failures().note(path_, store ? std::nullopt : std::optional(store.error()));
        // A failed load is cached as an empty store, while store_failure() keeps the reason.
        return store ? std::move(*store) : ::mirn::account_store::AccountStore{};
    });
}

std::optional<std::string> AccountsFolder::store_failure() const {
    return store_failures().get(path_);
}

// An empty optional erases the entry rather than storing an empty text, so get() answers none
// after a successful load.
void FolderNotes::note(const std::filesystem::path& folder, std::optional<std::string> text) {
    std::lock_guard guard(lock_);
    if (text) {
        notes_.insert_or_assign(folder, std::move(*text));
    } else {
        notes_.erase(folder);
    }
}

std::optional<std::string> FolderNotes::get(const std::filesystem::path& folder) const {
    std::lock_guard guard(lock_);
    const auto found = notes_.find(folder);
    if (found == notes_.end()) return std::nullopt;
    return found->second;
}

std::shared_ptr<const ::mirn::account_store::AccountStore> AccountsFolder::last_kept_store() const {
    return kept_stores().last(path_ / ::mirn::account_store::kAccountStoreFileName);
}

::mirn::account_store::status::AccountSyncStatusStore AccountsFolder::load_statuses() const {
    return ::mirn::account_store::status::AccountSyncStatusStore::load_in(path_);
}

::mirn::account_store::SecretVault AccountsFolder::open_vault() const {
    return ::mirn::account_store::SecretVault::open_in(path_);
}

// A lock failure passes up the lock's own message.
std::expected<LockedAccountsFolder, std::string> AccountsFolder::lock() const {
    auto held = AccountsLock::acquire(path_);
    if (!held) return std::unexpected(std::move(held.error()));
    return LockedAccountsFolder(*this, std::move(*held));
}

std::expected<void, std::string> LockedAccountsFolder::save_store(
    const ::mirn::account_store::AccountStore& store) const {
    return store.save_in(path());
}

std::expected<void, std::string> LockedAccountsFolder::save_statuses(
    const ::mirn::account_store::status::AccountSyncStatusStore& statuses) const {
    return statuses.save_in(path());
}

}  // namespace settings::accounts
