#include "settings_store/document_watch.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "settings_store/settings_path.hpp"

namespace mirn::settings_store {
namespace {

// Only where events cannot tell of changes (no inotify, no folder that can be watched) is the
// file looked at again on a timer.
constexpr int kLookAgainMs = 1000;
constexpr std::uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
// What a watched folder tells of itself: gone or moved, the nearest folder is another.
constexpr std::uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;
// What an ancestor of a folder that is not there yet tells: one of its entries came.
constexpr std::uint32_t kAncestorEvents = IN_CREATE | IN_MOVED_TO;

// What tells one version of the file from another: an atomic save makes a new inode, and a
// write in place changes the time or the size.
using Identity = std::tuple<bool, ino_t, std::int64_t, std::int64_t, off_t>;

Identity identity_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
}

// The inotify watch on the nearest folder of one file, moved as folders come and go.
class FolderWatch {
  public:
    explicit FolderWatch(int inotify) : inotify_(inotify) {}

    // Watches the nearest folder of `file` now; false when none can be watched. A folder made
    // between the look and the watch is caught by looking again once the watch is in place.
    bool follow(const std::filesystem::path& file) {
        for (int tries = 0; tries < 8; ++tries) {
            const std::filesystem::path folder = nearest_folder(file);
            const bool own = folder == file.parent_path();
            const int watch = ::inotify_add_watch(
                inotify_, folder.c_str(),
                (own ? kFolderEvents : kAncestorEvents) | kSelfEvents | IN_ONLYDIR);
            if (watch < 0) {
                if (errno == ENOENT || errno == ENOTDIR) continue;  // gone meanwhile
                drop();
                return false;
            }
            if (watch != watch_) drop();
            watch_ = watch;
            if (nearest_folder(file) == folder) return true;
        }
        return watch_ >= 0;
    }

    void drop() {
        if (watch_ >= 0) ::inotify_rm_watch(inotify_, watch_);
        watch_ = -1;
    }

    bool watching() const { return watch_ >= 0; }
    // Forgets the watch without removing it: another FolderWatch holds the same folder, and
    // inotify gives both the one watch.
    void forget() { watch_ = -1; }
    int id() const { return watch_; }

  private:
    int inotify_;
    int watch_ = -1;
};

// Where a symbolic link at the document's place points, when that is in another folder: a save
// there (a dotfiles folder's) replaces the target only, and the link's own folder says nothing.
std::optional<std::filesystem::path> link_target(const std::filesystem::path& file) {
    std::error_code failed;
    if (!std::filesystem::is_symlink(file, failed)) return std::nullopt;
    std::filesystem::path target = std::filesystem::weakly_canonical(file, failed);
    if (failed || nearest_folder(target) == nearest_folder(file)) return std::nullopt;
    return target;
}

class Watcher {
  public:
    std::uint64_t add(std::function<void()> wake, std::optional<std::filesystem::path> path) {
        std::lock_guard guard(lock_);
        const std::uint64_t id = ++last_id_;
        wakers_.emplace_back(id, std::move(wake));
        const bool moved = wanted_ != path;
        wanted_ = std::move(path);
        if (!started_) {
            started_ = true;
            nudge_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            // One thread for the process's whole life, not a pool job (it would hold a worker
            // for good). Detached: the watcher it runs on is never destroyed (see `watcher`), it
            // only stats the file and wakes, and it ends with the process.
            std::thread([this] { run(); }).detach();
        } else if (moved && nudge_ >= 0) {
            const std::uint64_t one = 1;
            (void)!::write(nudge_, &one, sizeof one);
        }
        return id;
    }

    // Once it returns, the waker is not called any more, nor being called: what it refers to
    // may go. A waker that ends its own watch is not waited for by itself.
    void remove(std::uint64_t id) {
        std::unique_lock guard(lock_);
        std::erase_if(wakers_, [id](const auto& waker) { return waker.first == id; });
        if (std::this_thread::get_id() == thread_) return;
        woken_.wait(guard, [this] { return !waking_; });
    }

    std::size_t wakers() {
        std::lock_guard guard(lock_);
        return wakers_.size();
    }

    std::uint64_t generation() const { return generation_.load(); }

  private:
    void run() {
        ::pthread_setname_np(::pthread_self(), "mirn-doc-watch");
        {
            std::lock_guard guard(lock_);
            thread_ = std::this_thread::get_id();
        }
        const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        FolderWatch folder(inotify);
        FolderWatch linked(inotify);
        std::optional<std::filesystem::path> watched;
        Identity seen;
        bool first = true;
        for (;;) {
            std::optional<std::filesystem::path> path;
            {
                std::lock_guard guard(lock_);
                path = wanted_;
            }
            if (first || path != watched) {
                first = false;
                folder.drop();
                watched = path;
                seen = path ? identity_of(*path) : Identity{};
            }
            // Every event may have made or removed a folder on the way to the file, or moved
            // its link.
            if (inotify >= 0 && path) {
                folder.follow(*path);
                follow_link(linked, folder, *path);
            }
            wait(inotify, folder.watching() || !path);
            if (!path) continue;
            const Identity now = identity_of(*path);
            if (now == seen) continue;
            seen = now;
            generation_.fetch_add(1);
            std::vector<std::pair<std::uint64_t, std::function<void()>>> wakers;
            {
                std::lock_guard guard(lock_);
                wakers = wakers_;
                waking_ = true;
            }
            for (const auto& [id, wake] : wakers) wake();
            {
                std::lock_guard guard(lock_);
                waking_ = false;
            }
            woken_.notify_all();
        }
    }

    static void follow_link(FolderWatch& linked, const FolderWatch& own,
                            const std::filesystem::path& file) {
        if (const auto target = link_target(file)) {
            if (linked.id() == own.id()) linked.forget();
            linked.follow(*target);
        } else if (linked.id() == own.id()) {
            linked.forget();
        } else {
            linked.drop();
        }
    }

    // Sleeps until the watched folder reports something or the path to watch moves; without a
    // watch, a second at most.
    void wait(int inotify, bool watching) {
        pollfd ready[2] = {{.fd = nudge_, .events = POLLIN, .revents = 0},
                           {.fd = watching ? inotify : -1, .events = POLLIN, .revents = 0}};
        const int limit = watching && nudge_ >= 0 ? -1 : kLookAgainMs;
        if (::poll(ready, 2, limit) <= 0) return;
        alignas(inotify_event) char events[4096];
        std::uint64_t nudges = 0;
        if (ready[0].revents != 0) (void)!::read(nudge_, &nudges, sizeof nudges);
        if (ready[1].revents != 0) {
            while (::read(inotify, events, sizeof events) > 0) {
            }
        }
    }

    std::mutex lock_;
    // One per live DocumentWatch, by its id.
    std::vector<std::pair<std::uint64_t, std::function<void()>>> wakers_;
    std::uint64_t last_id_ = 0;
    // Looked up by the caller, so that this thread never reads the environment.
    std::optional<std::filesystem::path> wanted_;
    bool started_ = false;
    // Tells the thread that `wanted_` moved.
    int nudge_ = -1;
    std::atomic<std::uint64_t> generation_{0};
    // While the thread calls the wakers, outside the lock so that a waker may take others.
    bool waking_ = false;
    std::condition_variable woken_;
    std::thread::id thread_;
};

Watcher& watcher() {
    static Watcher* instance = new Watcher();  // outlives the detached thread
    return *instance;
}

}  // namespace

namespace {

bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::filesystem::path nearest_folder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    while (!is_folder(folder) && folder.has_relative_path()) folder = folder.parent_path();
    return folder;
}

DocumentWatch& DocumentWatch::operator=(DocumentWatch&& other) noexcept {
    if (this != &other) {
        if (id_ != 0) watcher().remove(id_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

DocumentWatch::~DocumentWatch() {
    if (id_ != 0) watcher().remove(id_);
}

DocumentWatch watch_document(std::function<void()> wake) {
    return DocumentWatch(watcher().add(std::move(wake), settings_path()));
}

std::size_t document_wakers() { return watcher().wakers(); }

std::uint64_t document_generation() { return watcher().generation(); }

}  // namespace mirn::settings_store
