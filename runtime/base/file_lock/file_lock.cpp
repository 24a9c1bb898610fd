#include "file_lock/file_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "file_lock/lock_wait_watch.hpp"
#include "file_lock/wait_hook.hpp"

namespace mirn::file_lock {

struct FileLock::Held {
    std::string key;
    int fd = -1;
    bool locked = false;

    ~Held();
};

namespace {

// How long a waiter waits at most before it looks at the lock again, woken or not.
constexpr std::chrono::milliseconds kLookAgainAfter{20};

std::mutex wait_hook_mutex;
std::shared_ptr<WaitHookForTesting::State> wait_hook;  // guarded by wait_hook_mutex

std::shared_ptr<WaitHookForTesting::State> current_wait_hook() {
    std::lock_guard lock(wait_hook_mutex);
    return wait_hook;
}

// Locks this thread holds, by lock file, so that nested operations share one lock instead of
// waiting for themselves.
std::map<std::string, std::weak_ptr<FileLock::Held>>& held_here() {
    thread_local std::map<std::string, std::weak_ptr<FileLock::Held>> held;
    return held;
}

// The locks and turnstiles the threads of this program hold, by lock file, so that a waiter
// tells another program's hold from one of its own threads': only the first is a program the
// person may be told of. A lock is taken and let go together with its count, under one mutex,
// so that a waiter that finds the lock held and no thread of its own holding it knows that
// another program does.
struct HeldInProgram {
    std::mutex mutex;
    std::map<std::string, int, std::less<>> locks;
    std::map<std::string, int, std::less<>> turnstiles;
};

// Never destroyed: a worker of the program's runtime may let go of a lock while the program
// ends, after what was made since the runtime began is destroyed and before the runtime joins it.
HeldInProgram& held_in_program() {
    static auto* held = new HeldInProgram();
    return *held;
}

void count(std::map<std::string, int, std::less<>>& held, const std::string& key, int by) {
    if ((held[key] += by) <= 0) held.erase(key);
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

// The pause between a waiter's looks at a lock that another holds. Every holder lets go by
// closing the lock file, so a watch on its closes wakes the waiter as soon as the lock may be
// free: two programs that save in turn hand it over at once instead of each waiting out the
// other's interval. A holder that lets go without closing, a file system whose closes raise no
// event, or a system out of watches is still seen at the next look.
class ReleasePause {
  public:
    explicit ReleasePause(const std::filesystem::path& lock_file) : lock_file_(lock_file) {}
    ~ReleasePause() {
        if (watch_ >= 0) ::close(watch_);
    }
    ReleasePause(const ReleasePause&) = delete;
    ReleasePause& operator=(const ReleasePause&) = delete;

    void until_released_or(std::chrono::steady_clock::time_point give_up) {
        if (!watch_tried_) {
            watch_tried_ = true;
            watch_ = watch_closes(lock_file_);
            // A release before the watch was set raised no event for it: look once more first.
            if (watch_ >= 0) return;
        }
        const auto left = give_up - std::chrono::steady_clock::now();
        if (left <= left.zero()) return;
        const auto hook = current_wait_hook();
        if (!hook) {
            wait(std::min<std::chrono::steady_clock::duration>(left, kLookAgainAfter));
            return;
        }
        hook->before_wait();
        if (!wait(left)) ++hook->unwoken;
    }

  private:
    // Whether a close of the lock file ended the wait.
    bool wait(std::chrono::steady_clock::duration longest) const {
        if (watch_ < 0) {
            std::this_thread::sleep_for(longest);
            return false;
        }
        pollfd ready{.fd = watch_, .events = POLLIN, .revents = 0};
        const auto millis = std::chrono::ceil<std::chrono::milliseconds>(longest).count();
        if (::poll(&ready, 1, static_cast<int>(std::min<long long>(millis, 60'000))) <= 0) {
            return false;
        }
        drain();
        return true;
    }

    static int watch_closes(const std::filesystem::path& lock_file) {
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0) return -1;
        if (::inotify_add_watch(watch, lock_file.c_str(),
                                IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DONT_FOLLOW) < 0) {
            ::close(watch);
            return -1;
        }
        return watch;
    }

    void drain() const {
        alignas(inotify_event) char events[4096];
        while (::read(watch_, events, sizeof events) > 0) {
        }
    }

    const std::filesystem::path& lock_file_;
    int watch_ = -1;
    bool watch_tried_ = false;
};

// What one try at a lock found: taken, held by another program, held by a thread of this one,
// or a failure of its own (errno).
enum class Try : unsigned char { Taken, HeldElsewhere, HeldHere, Failed };

// Tries `attempt` until it succeeds, `give_up` passes or a stop is requested; a failure other
// than "held by another" ends the wait at once. The thread's watch is told whenever the wait
// comes to be, or stops being, one for another program (`told`).
template <class Attempt>
std::expected<void, std::string> wait_for(const std::filesystem::path& lock_file,
                                          std::string_view what,
                                          std::chrono::steady_clock::time_point give_up,
                                          const std::stop_token& stop, ReleasePause& pause,
                                          bool& told, Attempt attempt) {
    for (Try tried = attempt(); tried != Try::Taken; tried = attempt()) {
        if (tried == Try::Failed) {
            if (errno == EINTR) continue;
            return std::unexpected(
                fmt::format("could not lock {}: {}", lock_file.string(), describe(errno)));
        }
        if (const bool elsewhere = tried == Try::HeldElsewhere; elsewhere != told) {
            told = elsewhere;
            LockWaitWatch::tell(elsewhere);
        }
        if (std::chrono::steady_clock::now() >= give_up || stop.stop_requested()) {
            return std::unexpected(
                fmt::format("another program is changing {}; try again in a moment", what));
        }
        pause.until_released_or(give_up);
    }
    return {};
}

bool held_by_another(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EACCES; }

}  // namespace

FileLock::Held::~Held() {
    held_here().erase(key);
    if (fd < 0) return;
    HeldInProgram& program = held_in_program();
    std::lock_guard guard(program.mutex);
    if (locked) {
        ::flock(fd, LOCK_UN);
        count(program.locks, key, -1);
    }
    ::close(fd);
}

std::filesystem::path FileLock::beside(const std::filesystem::path& document) {
    std::filesystem::path lock = document;
    lock += ".lock";
    return lock;
}

std::expected<FileLock, std::string> FileLock::acquire(const std::filesystem::path& lock_file,
                                                       std::string_view what,
                                                       std::chrono::milliseconds patience,
                                                       std::stop_token stop) {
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
    ReleasePause pause(lock_file);
    bool told = false;
    struct WaitEnd {
        const bool& told;
        ~WaitEnd() {
            if (told) LockWaitWatch::tell(false);
        }
    } wait_end{told};
    HeldInProgram& program = held_in_program();
    // At the turnstile another program waits, or holds the lock, only while no thread of this
    // one does either.
    auto turnstile = wait_for(lock_file, what, give_up, stop, pause, told, [&] {
        std::lock_guard guard(program.mutex);
        if (set_turnstile(held->fd, F_WRLCK)) {
            count(program.turnstiles, key, 1);
            return Try::Taken;
        }
        if (!held_by_another(errno)) return Try::Failed;
        return program.turnstiles.contains(key) || program.locks.contains(key) ? Try::HeldHere
                                                                               : Try::HeldElsewhere;
    });
    if (!turnstile) return std::unexpected(std::move(turnstile.error()));
    auto locked = wait_for(lock_file, what, give_up, stop, pause, told, [&] {
        std::lock_guard guard(program.mutex);
        if (::flock(held->fd, LOCK_EX | LOCK_NB) == 0) {
            held->locked = true;
            count(program.locks, key, 1);
            return Try::Taken;
        }
        if (!held_by_another(errno)) return Try::Failed;
        return program.locks.contains(key) ? Try::HeldHere : Try::HeldElsewhere;
    });
    {
        std::lock_guard guard(program.mutex);
        set_turnstile(held->fd, F_UNLCK);
        count(program.turnstiles, key, -1);
    }
    if (!locked) return std::unexpected(std::move(locked.error()));
    held_here()[key] = held;
    return FileLock(std::move(held));
}

WaitHookForTesting::WaitHookForTesting(std::function<void()> before_wait)
    : state_(std::make_shared<State>(std::move(before_wait))) {
    std::lock_guard lock(wait_hook_mutex);
    previous_ = std::exchange(wait_hook, state_);
}

WaitHookForTesting::~WaitHookForTesting() {
    std::lock_guard lock(wait_hook_mutex);
    wait_hook = std::move(previous_);
}

}  // namespace mirn::file_lock
