#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace mirn::file_lock {

// An exclusive advisory lock (flock) on a lock file, held while a file that several programs may
// change is read, changed and written back, so that no program's change is lost to another's.
//
// Re-entrant on one thread: an operation that already holds the lock can call another that takes
// it again. Another thread or process waits for it, at most `patience`.
class FileLock {
  public:
    static constexpr std::chrono::milliseconds kDefaultPatience{3000};

    // Creates the lock file (and its missing folders, mode 0700) when needed. `what` names what
    // the lock guards in the refusal after the wait: "another program is changing <what>; ...".
    // A stop requested through `stop` ends the wait early with that refusal.
    static std::expected<FileLock, std::string> acquire(
        const std::filesystem::path& lock_file, std::string_view what,
        std::chrono::milliseconds patience = kDefaultPatience, std::stop_token stop = {});

    // "<document>.lock", beside the document.
    static std::filesystem::path beside(const std::filesystem::path& document);

    struct Held;

  private:
    explicit FileLock(std::shared_ptr<Held> held) : held_(std::move(held)) {}

    std::shared_ptr<Held> held_;
};

// Runs `change` while holding the lock beside `document`; a lock that cannot be had within the
// default patience is the answer instead.
template <class Change>
auto with_document_lock(const std::filesystem::path& document, std::string_view what,
                        Change&& change) -> decltype(change()) {
    auto lock = FileLock::acquire(FileLock::beside(document), what);
    if (!lock) return std::unexpected(std::move(lock.error()));
    return change();
}

}  // namespace mirn::file_lock
