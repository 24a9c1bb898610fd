#include "panes/kit/followed_files.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "atomic_file/file_identity.hpp"
#include "settings_store/document_watch.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes {
namespace {
namespace followed {

// Only where events cannot tell of changes (no inotify, no folder that can be watched) are the
// files looked at again on a timer.
constexpr int kLookAgainMs = 1000;
constexpr int kPlaceWatchesTries = 8;
// One mask for every watched folder, whether it holds a followed file or is the nearest folder
// above one that is not there yet: a folder may be both for two files, and a second mask would
// replace the first. What a folder tells of its other entries costs a look at the files only.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR;

// Whether two looks at a file saw the same version of it: an atomic save makes a new inode, and
// a write in place changes the times or the size.
bool same_file(const mirn::atomic_file::FileIdentity& seen,
               const mirn::atomic_file::FileIdentity& now) {
    return seen.exists == now.exists && seen.device == now.device && seen.inode == now.inode &&
           seen.size == now.size && seen.modified_ns == now.modified_ns &&
           seen.changed_ns == now.changed_ns;
}

// Whether a reading of the file can tell what is stored: it is a regular file this process may
// read, or nothing is there (the defaults are then what holds).
bool readable_or_absent(const std::filesystem::path& file) {
    std::error_code failed;
    const std::filesystem::file_status status = std::filesystem::status(file, failed);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    return std::filesystem::is_regular_file(status) && ::access(file.c_str(), R_OK) == 0;
}

// The folders whose entries tell of a change of `file`: its own (or the nearest above it), and
// where a symbolic link at its place points, since a save there replaces the target only.
std::vector<std::filesystem::path> folders_of(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> folders{mirn::settings_store::nearest_folder(file)};
    std::error_code failed;
    if (std::filesystem::is_symlink(file, failed)) {
        const std::filesystem::path target = std::filesystem::weakly_canonical(file, failed);
        if (!failed && target != file)
            folders.push_back(mirn::settings_store::nearest_folder(target));
    }
    return folders;
}

// The folders to watch for all of `files`.
std::set<std::filesystem::path> folders_to_watch(
    const std::vector<std::vector<std::filesystem::path>>& files) {
    std::set<std::filesystem::path> folders;
    for (const auto& group : files) {
        for (const std::filesystem::path& file : group) {
            for (std::filesystem::path& folder : folders_of(file)) {
                folders.insert(std::move(folder));
            }
        }
    }
    return folders;
}

// Places the watches for `files`; whether every one of them holds. Every event may have made or
// removed a folder on the way to a file, so they are placed again before each look at the files.
// A folder made inside a watched one after the nearest folders were found and before the watch
// held tells nobody: the folders are found again once the watches are placed, until they are the
// same. Folders that keep coming and going are left to the look on a timer.
bool watch_folders(int inotify, const std::vector<std::vector<std::filesystem::path>>& files) {
    if (inotify < 0) return false;
    std::set<std::filesystem::path> folders = folders_to_watch(files);
    for (int attempt = 0; attempt < kPlaceWatchesTries; ++attempt) {
        bool watching = true;
        for (const std::filesystem::path& folder : folders) {
            if (::inotify_add_watch(inotify, folder.c_str(), kFolderEvents) < 0) watching = false;
        }
        std::set<std::filesystem::path> now = folders_to_watch(files);
        if (now == folders) return watching;
        folders = std::move(now);
    }
    return false;
}

}  // namespace followed

}  // namespace

struct FollowedFiles::Shared {
    struct Group {
        std::vector<std::filesystem::path> files;
        Read read;
        // Each file as the group last read it; the first, as the page found it when it began
        // to follow the group.
        std::vector<mirn::atomic_file::FileIdentity> seen;
        // Read at the next look, as the page asked.
        bool again = false;
        // Read and not yet delivered.
        Reading ready;
        // Looked at and found changed: the reading runs.
        bool reading = false;
        WhenUnreadable when_unreadable = WhenUnreadable::KeepShown;
    };

    explicit Shared(mirn::toolkit::WakeHandle wake_handle)
        : wake(std::move(wake_handle)), nudge(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Shared() {
        if (nudge >= 0) ::close(nudge);
    }

    // Makes the thread look again now.
    void poke() const {
        if (nudge < 0) return;
        const std::uint64_t one = 1;
        (void)!::write(nudge, &one, sizeof one);
    }

    void run();

    mirn::toolkit::WakeHandle wake;
    int nudge = -1;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<Group> groups;
};

void FollowedFiles::Shared::run() {
    ::pthread_setname_np(::pthread_self(), "mirn-page-files");
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    while (!stop.load()) {
        std::vector<std::vector<std::filesystem::path>> files;
        {
            std::lock_guard guard(lock);
            for (const Group& group : groups) files.push_back(group.files);
        }
        const bool watching = followed::watch_folders(inotify, files);
        for (std::size_t index = 0; index < files.size() && !stop.load(); ++index) {
            Read read;
            {
                std::lock_guard guard(lock);
                Group& group = groups[index];
                bool touched = std::exchange(group.again, false);
                for (std::size_t file = 0; file < group.files.size(); ++file) {
                    const auto now = mirn::atomic_file::file_identity(group.files[file]);
                    touched = touched || !followed::same_file(group.seen[file], now);
                    group.seen[file] = now;
                }
                // A file that is there but is no readable file tells nothing of what is stored:
                // the page keeps what it shows rather than the defaults a reading would give.
                if (!touched ||
                    (group.when_unreadable == WhenUnreadable::KeepShown &&
                     !std::ranges::all_of(group.files, followed::readable_or_absent))) {
                    continue;
                }
                read = group.read;
                group.reading = true;
            }
            Reading reading = read();
            {
                std::lock_guard guard(lock);
                groups[index].ready = std::move(reading);
                groups[index].reading = false;
            }
            wake.wake();
        }
        pollfd ready[2] = {{.fd = nudge, .events = POLLIN, .revents = 0},
                           {.fd = inotify, .events = POLLIN, .revents = 0}};
        const int limit = watching && nudge >= 0 ? -1 : followed::kLookAgainMs;
        if (::poll(ready, 2, limit) <= 0) continue;
        std::uint64_t nudges = 0;
        if (ready[0].revents != 0) (void)!::read(nudge, &nudges, sizeof nudges);
        if (ready[1].revents != 0) {
            alignas(inotify_event) char events[4096];
            while (::read(inotify, events, sizeof events) > 0) {
            }
        }
    }
    if (inotify >= 0) ::close(inotify);
}

FollowedFiles::FollowedFiles(mirn::toolkit::WakeHandle wake)
    : shared_(std::make_shared<Shared>(std::move(wake))) {}

FollowedFiles::~FollowedFiles() {
    shared_->stop.store(true);
    shared_->poke();
}

void FollowedFiles::add(std::vector<std::filesystem::path> files, Read read, Show show,
                        WhenUnreadable when_unreadable) {
    {
        std::lock_guard guard(shared_->lock);
        std::vector<mirn::atomic_file::FileIdentity> seen;
        for (const std::filesystem::path& file : files) {
            seen.push_back(mirn::atomic_file::file_identity(file));
        }
        shared_->groups.push_back(
            {.files = std::move(files),
             .read = std::move(read),
             .seen = std::move(seen),
             .when_unreadable = when_unreadable});
    }
    shows_.push_back(std::move(show));
    read_when_free_.push_back(false);
    if (!thread_.joinable()) {
        thread_ = std::jthread([shared = shared_] { shared->run(); });
    } else {
        shared_->poke();
    }
}

void FollowedFiles::deliver(bool hold) {
    std::vector<std::pair<std::size_t, Reading>> arrived;
    {
        std::lock_guard guard(shared_->lock);
        for (std::size_t index = 0; index < shared_->groups.size(); ++index) {
            if (Reading& ready = shared_->groups[index].ready) {
                arrived.emplace_back(index, std::move(ready));
            }
        }
    }
    for (auto& [index, reading] : arrived) {
        if (hold) {
            read_when_free_[index] = true;
        } else {
            shows_[index](std::move(reading));
        }
    }
    if (hold || std::ranges::none_of(read_when_free_, std::identity{})) return;
    {
        std::lock_guard guard(shared_->lock);
        for (std::size_t index = 0; index < read_when_free_.size(); ++index) {
            if (read_when_free_[index]) shared_->groups[index].again = true;
        }
    }
    read_when_free_.assign(read_when_free_.size(), false);
    shared_->poke();
}

bool FollowedFiles::caught_up() const {
    std::lock_guard guard(shared_->lock);
    for (const Shared::Group& group : shared_->groups) {
        if (group.ready || group.reading || group.again) return false;
        for (std::size_t file = 0; file < group.files.size(); ++file) {
            if (!followed::same_file(group.seen[file],
                                     mirn::atomic_file::file_identity(group.files[file]))) {
                return false;
            }
        }
    }
    return true;
}

std::vector<std::filesystem::path> preferences_file() {
    std::optional<std::filesystem::path> path = mirn::settings_store::settings_path();
    if (!path) return {};
    return {std::move(*path)};
}

}  // namespace settings::panes
