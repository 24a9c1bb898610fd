/*
 * Builds the lock file's path inside the folder's accounts directory, then waits up to `patience`
 * for the file lock and wraps it; a failure passes up that lock's own message.
 */
#include "accounts/accounts_lock.hpp"

#include "account_store/paths.hpp"

namespace settings::accounts {

std::expected<AccountsLock, std::string> AccountsLock::acquire(
    const std::filesystem::path& accounts_dir, std::chrono::milliseconds patience) {
    auto lock = mirn::file_lock::FileLock::acquire(
        ::mirn::account_store::accounts_dir_in(accounts_dir) / kAccountsLockFileName,
        "the accounts", patience);
    if (!lock) return std::unexpected(std::move(lock.error()));
    return AccountsLock(std::move(*lock));
}

}  // namespace settings::accounts
