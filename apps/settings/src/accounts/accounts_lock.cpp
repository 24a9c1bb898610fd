#include "accounts/accounts_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <thread>

#include "accounts/paths.hpp"
#include "accounts/posix_file.hpp"

namespace settings::accounts {

struct AccountsLock::Held {
    std::string key;
    int fd = -1;

    ~Held();
};

namespace {

constexpr std::chrono::milliseconds retry_interval{20};

// Locks this thread holds, by lock file, so that nested operations share one lock instead of
// waiting for themselves.
std::map<std::string, std::weak_ptr<AccountsLock::Held>>& held_here() {
    thread_local std::map<std::string, std::weak_ptr<AccountsLock::Held>> held;
    return held;
}

}  // namespace

AccountsLock::Held::~Held() {
    held_here().erase(key);
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

std::expected<AccountsLock, std::string> AccountsLock::acquire(
    const std::filesystem::path& accounts_dir, std::chrono::milliseconds patience) {
    const std::filesystem::path folder = ::accounts::accounts_dir_in(accounts_dir);
    const std::filesystem::path path = folder / accounts_lock_file_name;
    std::error_code ignored;
    const std::string key = std::filesystem::absolute(path, ignored).lexically_normal().string();
    if (auto found = held_here().find(key); found != held_here().end()) {
        if (auto held = found->second.lock()) return AccountsLock(std::move(held));
    }

    if (const int error = ::accounts::create_private_directories(folder); error != 0) {
        return std::unexpected(fmt::format("could not create the accounts folder {}: {}",
                                           folder.string(), ::accounts::describe_errno(error)));
    }
    auto held = std::make_shared<Held>();
    held->key = key;
    held->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (held->fd < 0) {
        return std::unexpected(fmt::format("could not open the accounts lock {}: {}", path.string(),
                                           ::accounts::describe_errno(errno)));
    }
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (::flock(held->fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            return std::unexpected(fmt::format("could not lock the accounts {}: {}", path.string(),
                                               ::accounts::describe_errno(errno)));
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            return std::unexpected(
                std::string("another program is changing the accounts; try again in a moment"));
        }
        std::this_thread::sleep_for(retry_interval);
    }
    held_here()[key] = held;
    return AccountsLock(std::move(held));
}

}  // namespace settings::accounts
