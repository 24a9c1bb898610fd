#include "settings_store/document_watch.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "settings_store/settings_path.hpp"

namespace mirn::settings_store {
namespace {

constexpr int kLookAgainMs = 1000;

// What tells one version of the file from another: an atomic save makes a new inode, and a
// write in place changes the time or the size.
using Identity = std::tuple<bool, ino_t, std::int64_t, std::int64_t, off_t>;

Identity identity_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
}

class Watcher {
  public:
    std::uint64_t add(std::function<void()> wake, std::optional<std::filesystem::path> path) {
        std::lock_guard guard(lock_);
        const std::uint64_t id = ++last_id_;
        wakers_.emplace_back(id, std::move(wake));
        wanted_ = std::move(path);
        if (!started_) {
            started_ = true;
            // One thread for the process's whole life, not a pool job (it would hold a worker
            // for good). Detached: the watcher it runs on is never destroyed (see `watcher`), it
            // only stats the file and wakes, and it ends with the process.
            std::thread([this] { run(); }).detach();
        }
        return id;
    }

    void remove(std::uint64_t id) {
        std::lock_guard guard(lock_);
        std::erase_if(wakers_, [id](const auto& waker) { return waker.first == id; });
    }

    std::size_t wakers() {
        std::lock_guard guard(lock_);
        return wakers_.size();
    }

    std::uint64_t generation() const { return generation_.load(); }

  private:
    void run() {
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        std::optional<std::filesystem::path> watched;
        int folder_watch = -1;
        Identity seen;
        for (;;) {
            std::optional<std::filesystem::path> path;
            {
                std::lock_guard guard(lock_);
                path = wanted_;
            }
            if (path != watched) {
                if (folder_watch >= 0) ::inotify_rm_watch(watch, folder_watch);
                folder_watch = -1;
                watched = path;
                seen = path ? identity_of(*path) : Identity{};
            }
            if (watch >= 0 && folder_watch < 0 && path) {
                folder_watch = ::inotify_add_watch(
                    watch, path->parent_path().c_str(),
                    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM);
            }
            wait(watch, folder_watch >= 0);
            if (!path) continue;
            const Identity now = identity_of(*path);
            if (now == seen) continue;
            seen = now;
            generation_.fetch_add(1);
            std::vector<std::pair<std::uint64_t, std::function<void()>>> wakers;
            {
                std::lock_guard guard(lock_);
                wakers = wakers_;
            }
            for (const auto& [id, wake] : wakers) wake();
        }
    }

    static void wait(int watch, bool watching) {
        if (watch < 0 || !watching) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookAgainMs));
            return;
        }
        pollfd ready{.fd = watch, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, kLookAgainMs) <= 0) return;
        alignas(inotify_event) char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
    }

    std::mutex lock_;
    // One per live DocumentWatch, by its id.
    std::vector<std::pair<std::uint64_t, std::function<void()>>> wakers_;
    std::uint64_t last_id_ = 0;
    // Looked up by the caller, so that this thread never reads the environment.
    std::optional<std::filesystem::path> wanted_;
    bool started_ = false;
    std::atomic<std::uint64_t> generation_{0};
};

Watcher& watcher() {
    static Watcher* instance = new Watcher();  // outlives the detached thread
    return *instance;
}

}  // namespace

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
