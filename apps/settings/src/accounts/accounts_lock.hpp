#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

#include "file_lock/file_lock.hpp"

namespace settings::accounts {

inline constexpr std::string_view kAccountsLockFileName = "accounts.lock";

// An exclusive advisory lock on "accounts.lock" in an accounts folder, held while the account
// files change, so that two programs never interleave their changes. Re-entrant on one thread.
class AccountsLock {
  public:
    static constexpr std::chrono::milliseconds kDefaultPatience =
        mirn::file_lock::FileLock::kDefaultPatience;

    static std::expected<AccountsLock, std::string> acquire(
        const std::filesystem::path& accounts_dir,
        std::chrono::milliseconds patience = kDefaultPatience);

  private:
    explicit AccountsLock(mirn::file_lock::FileLock lock) : lock_(std::move(lock)) {}

    mirn::file_lock::FileLock lock_;
};

}  // namespace settings::accounts
