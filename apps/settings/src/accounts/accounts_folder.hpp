#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "account_store/account_store.hpp"
#include "account_store/secret_vault.hpp"
#include "account_store/sync_status.hpp"
#include "accounts/accounts_lock.hpp"

namespace settings::accounts {

using DirOverride = std::optional<std::filesystem::path>;

// A text per accounts folder, kept for every thread that reads one: why its store last failed
// to load, say. Any thread.
class FolderNotes {
  public:
    // Keeps `text` for `folder`, or forgets what was kept for it when none.
    void note(const std::filesystem::path& folder, std::optional<std::string> text);
    std::optional<std::string> get(const std::filesystem::path& folder) const;

  private:
    mutable std::mutex lock_;
    std::map<std::filesystem::path, std::string> notes_;
};

class LockedAccountsFolder;

// An accounts folder, resolved once from the override (or the default place) and handed down to
// every operation on the account files.
class AccountsFolder {
  public:
    // The override when one is given, else the default accounts folder; none when neither is
    // known.
    static std::optional<AccountsFolder> resolve(const DirOverride& dir_override);

    const std::filesystem::path& path() const { return path_; }
    // Whether the folder was given rather than found in the default place; the legacy files are
    // then inside it too.
    bool overridden() const { return overridden_; }

    // The stored accounts; an empty store when the file cannot be loaded. A file that exists
    // but cannot be read stays untouched: saving over it is refused.
    ::mirn::account_store::AccountStore load_store() const;
    // The same, shared: the file is read and parsed again only when it changed, so that a large
    // store costs one read however often the window lists it.
    std::shared_ptr<const ::mirn::account_store::AccountStore> kept_store() const;
    // What kept_store() last read, whichever version of the file; none before. Never reads.
    std::shared_ptr<const ::mirn::account_store::AccountStore> last_kept_store() const;
    // Why the file kept_store() last read could not be loaded (too large, not JSON, ...); none
    // when it loaded, or was not there. Never reads.
    std::optional<std::string> store_failure() const;
    ::mirn::account_store::status::AccountSyncStatusStore load_statuses() const;
    ::mirn::account_store::SecretVault open_vault() const;

    // Takes the accounts lock; the answer carries the folder and the held lock.
    std::expected<LockedAccountsFolder, std::string> lock() const;

  private:
    AccountsFolder(std::filesystem::path path, bool overridden)
        : path_(std::move(path)), overridden_(overridden) {}

    std::filesystem::path path_;
    bool overridden_ = false;
};

// An accounts folder whose lock this thread holds for as long as the value lives: the only way
// to change the account files.
class LockedAccountsFolder : public AccountsFolder {
  public:
    std::expected<void, std::string> save_store(
        const ::mirn::account_store::AccountStore& store) const;
    std::expected<void, std::string> save_statuses(
        const ::mirn::account_store::status::AccountSyncStatusStore& statuses) const;

  private:
    friend class AccountsFolder;
    LockedAccountsFolder(const AccountsFolder& folder, AccountsLock lock)
        : AccountsFolder(folder), lock_(std::move(lock)) {}

    AccountsLock lock_;
};

}  // namespace settings::accounts
