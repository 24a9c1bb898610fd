#include "panes/kit/file_changes.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tuple>
#include <utility>

namespace settings::panes {
namespace {

constexpr int kLookAgainMs = 1000;
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;

// What tells one version of the file from another: an atomic save makes a new inode, and a
// write in place changes the time or the size.
using Identity = std::tuple<bool, ino_t, std::int64_t, std::int64_t, off_t>;

Identity identity_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
}

// Watches the file's folder, or its parent while the folder is not there; -1 when neither can
// be watched. A watch already in place is kept as it is (watching it again tells nothing), so
// that asking after every event never feeds the next one.
int follow(int inotify, const std::filesystem::path& file) {
    for (const std::filesystem::path& folder :
         {file.parent_path(), file.parent_path().parent_path()}) {
        const int made = ::inotify_add_watch(inotify, folder.c_str(), kFolderEvents | IN_ONLYDIR);
        if (made >= 0) return made;
    }
    return -1;
}

void watch(const std::filesystem::path& file, int stop, std::atomic<bool>& changed,
           const mirn::toolkit::WakeHandle& wake) {
    ::pthread_setname_np(::pthread_self(), "mirn-file-watch");
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int watched = inotify >= 0 ? follow(inotify, file) : -1;
    Identity seen = identity_of(file);
    for (;;) {
        pollfd ready[2] = {{.fd = stop, .events = POLLIN, .revents = 0},
                           {.fd = watched >= 0 ? inotify : -1, .events = POLLIN, .revents = 0}};
        const int woke = ::poll(ready, 2, watched >= 0 ? -1 : kLookAgainMs);
        if (ready[0].revents != 0) break;
        if (woke > 0 && ready[1].revents != 0) {
            alignas(inotify_event) char events[4096];
            while (::read(inotify, events, sizeof events) > 0) {
            }
            // A folder made or removed on the way to the file moves the watch.
            watched = follow(inotify, file);
        } else if (watched < 0 && inotify >= 0) {
            watched = follow(inotify, file);
        }
        const Identity now = identity_of(file);
        if (now == seen) continue;
        seen = now;
        if (!changed.exchange(true)) wake.wake();
    }
    if (inotify >= 0) ::close(inotify);
}

}  // namespace

FileChanges::FileChanges(std::filesystem::path file, mirn::toolkit::WakeHandle wake)
    : changed_(std::make_shared<std::atomic<bool>>(false)),
      stop_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (stop_ < 0) return;
    thread_ = std::jthread([file = std::move(file), stop = stop_, changed = changed_,
                            wake = std::move(wake)] { watch(file, stop, *changed, wake); });
}

FileChanges::~FileChanges() {
    if (stop_ < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(stop_);
}

}  // namespace settings::panes
