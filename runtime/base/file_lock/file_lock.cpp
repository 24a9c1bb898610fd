#include "file_lock/file_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>
#include <thread>

namespace mirn::file_lock {

struct FileLock::Held {
    std::string key;
    int fd = -1;

    ~Held();
};

namespace {

constexpr std::chrono::milliseconds kRetryInterval{20};

// Locks this thread holds, by lock file, so that nested operations share one lock instead of
// waiting for themselves.
std::map<std::string, std::weak_ptr<FileLock::Held>>& held_here() {
    thread_local std::map<std::string, std::weak_ptr<FileLock::Held>> held;
    return held;
}

std::string describe(int error) { return std::generic_category().message(error); }

int create_folders(const std::filesystem::path& folder) {
    if (folder.empty()) return 0;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (const int parent = create_folders(folder.parent_path()); parent != 0) return parent;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

// The turnstile is a lock on the lock file's first byte, of the kind that belongs to the open
// file (not to the process), so threads of one program queue at it as programs do. It is apart
// from the flock that guards the document: a program that knows only that one is unaffected.
// F_WRLCK takes it, F_UNLCK lets go.
bool set_turnstile(int fd, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// Tries `attempt` until it succeeds or `give_up` passes; a failure other than "held by another"
// ends the wait at once.
template <class Attempt>
std::expected<void, std::string> wait_for(const std::filesystem::path& lock_file,
                                          std::string_view what,
                                          std::chrono::steady_clock::time_point give_up,
                                          Attempt attempt) {
    while (!attempt()) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK && errno != EAGAIN && errno != EACCES) {
            return std::unexpected(
                fmt::format("could not lock {}: {}", lock_file.string(), describe(errno)));
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            return std::unexpected(
                fmt::format("another program is changing {}; try again in a moment", what));
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
    return {};
}

}  // namespace

FileLock::Held::~Held() {
    held_here().erase(key);
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

std::filesystem::path FileLock::beside(const std::filesystem::path& document) {
    std::filesystem::path lock = document;
    lock += ".lock";
    return lock;
}

std::expected<FileLock, std::string> FileLock::acquire(const std::filesystem::path& lock_file,
                                                       std::string_view what,
                                                       std::chrono::milliseconds patience) {
    std::error_code ignored;
    const std::string key =
        std::filesystem::absolute(lock_file, ignored).lexically_normal().string();
    if (auto found = held_here().find(key); found != held_here().end()) {
        if (auto held = found->second.lock()) return FileLock(std::move(held));
    }

    const std::filesystem::path folder = lock_file.parent_path();
    if (const int error = create_folders(folder); error != 0) {
        return std::unexpected(
            fmt::format("could not create the folder {}: {}", folder.string(), describe(error)));
    }
    auto held = std::make_shared<Held>();
    held->key = key;
    // Never blocks on a FIFO, never follows a link to somewhere else.
    held->fd = ::open(lock_file.c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (held->fd < 0) {
        return std::unexpected(
            fmt::format("could not open the lock {}: {}", lock_file.string(), describe(errno)));
    }
    const auto give_up = std::chrono::steady_clock::now() + patience;
    // A waiter first takes the turnstile and keeps it while it waits, so a program that lets go
    // of the lock and takes it again at once queues behind the waiter instead of starving it.
    auto turnstile = wait_for(lock_file, what, give_up, [&] { return set_turnstile(held->fd, F_WRLCK); });
    if (!turnstile) return std::unexpected(std::move(turnstile.error()));
    auto locked = wait_for(lock_file, what, give_up,
                           [&] { return ::flock(held->fd, LOCK_EX | LOCK_NB) == 0; });
    set_turnstile(held->fd, F_UNLCK);
    if (!locked) return std::unexpected(std::move(locked.error()));
    held_here()[key] = held;
    return FileLock(std::move(held));
}

}  // namespace mirn::file_lock
