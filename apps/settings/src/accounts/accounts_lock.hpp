#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace settings::accounts {

inline constexpr std::string_view accounts_lock_file_name = "accounts.lock";

// An exclusive advisory lock (flock) on "accounts.lock" in an accounts folder, held while the
// account files change, so that two programs never interleave their changes.
//
// Re-entrant on one thread: an operation that already holds the lock can call another that takes
// it again. Another thread or process waits for it, at most `patience`.
class AccountsLock {
  public:
    static constexpr std::chrono::milliseconds default_patience{3000};

    static std::expected<AccountsLock, std::string> acquire(
        const std::filesystem::path& accounts_dir,
        std::chrono::milliseconds patience = default_patience);

    struct Held;

  private:
    explicit AccountsLock(std::shared_ptr<Held> held) : held_(std::move(held)) {}

    std::shared_ptr<Held> held_;
};

}  // namespace settings::accounts
