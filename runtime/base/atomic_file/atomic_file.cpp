#include "atomic_file/atomic_file.hpp"

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "atomic_file/safe_read.hpp"

namespace mirn::atomic_file {
namespace {

namespace fs = std::filesystem;

// The temporary name adds a dot, a dot and six characters; keep it under NAME_MAX (255).
constexpr std::size_t kMaxNameInTemporary = 240;

std::mutex hook_mutex;
std::shared_ptr<const BeforeRenameHookForTesting::Hook> hook;  // guarded by hook_mutex

std::shared_ptr<const BeforeRenameHookForTesting::Hook> current_hook() {
    std::lock_guard lock(hook_mutex);
    return hook;
}

std::string reason(int error) { return std::error_code(error, std::generic_category()).message(); }

std::unexpected<std::string> failure(const fs::path& path, std::string_view step, int error) {
    std::string text = "could not write " + path.string() + ": " + std::string(step);
    if (error != 0) text += ": " + reason(error);
    return std::unexpected(std::move(text));
}

// Closes the descriptor and removes the temporary file unless released. The file stays locked
// (flock) until then, which tells a running write from one a killed process left behind.
class Temporary {
  public:
    Temporary(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    }
    ~Temporary() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
        if (lock_fd_ >= 0) ::close(lock_fd_);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }
    // Closes the descriptor now; the result is close()'s errno, or 0.
    int close() {
        const int result = ::close(std::exchange(fd_, -1));
        // On Linux the descriptor is gone even after EINTR, and the data was already synced.
        return result == 0 || errno == EINTR ? 0 : errno;
    }
    void keep() { path_.clear(); }

  private:
    int fd_;
    int lock_fd_ = -1;
    fs::path path_;
};

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;  // no progress on a regular file: do not spin
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int sync_fd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = sync_fd(fd);
    ::close(fd);
    // Some file systems cannot sync a folder; the rename is as durable as they allow.
    if (error == EINVAL || error == ENOTSUP) error = 0;
    return error;
}

// The file a chain of symbolic links at `path` ends in (`path` itself when it is no link), so that
// a linked-in document is replaced where it lives and the link stays.
std::expected<fs::path, int> resolve_links(const fs::path& path) {
    constexpr int kMaxLinks = 40;
    fs::path current = path;
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::error_code error;
        const fs::path target = fs::read_symlink(current, error);
        if (error) return std::unexpected(error.value());
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::unexpected(ELOOP);
}

}  // namespace

std::string too_large_text(const fs::path& path, std::size_t size) {
    char figures[96];
    std::snprintf(figures, sizeof figures, "%.1f MiB, more than the %zu MiB",
                  static_cast<double>(size) / (1024.0 * 1024.0), kDocumentSizeLimit >> 20);
    return path.string() + " was not written: it would hold " + figures +
           " this program reads back, so nothing was changed";
}

std::expected<void, std::string> write(const fs::path& requested, std::string_view bytes,
                                       mode_t mode) {
    // A document this program could not read back would be lost at the next start, and the file
    // it replaced with it: it is refused before anything is touched.
    if (bytes.size() > kDocumentSizeLimit) {
        return std::unexpected(too_large_text(requested, bytes.size()));
    }
    const auto resolved = resolve_links(requested);
    if (!resolved) return failure(requested, "following the symbolic link", resolved.error());
    const fs::path& path = *resolved;
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") {
        return failure(path, "the path does not name a file", 0);
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");

    std::string pattern = "." + name.string().substr(0, kMaxNameInTemporary) + ".XXXXXX";
    std::string temporary_path = (folder / pattern).string();
    const int fd = ::mkostemp(temporary_path.data(), O_CLOEXEC);
    if (fd < 0) return failure(path, "creating a temporary file in " + folder.string(), errno);
    Temporary temporary(fd, temporary_path);

    if (::fchmod(temporary.fd(), mode & 07777) != 0) {
        return failure(path, "setting the mode of the temporary file", errno);
    }
    if (const int error = write_all(temporary.fd(), bytes)) {
        return failure(path, "writing the temporary file", error);
    }
    if (const int error = sync_fd(temporary.fd())) {
        return failure(path, "syncing the temporary file", error);
    }
    if (const int error = temporary.close()) {
        return failure(path, "closing the temporary file", error);
    }
    if (const auto seam = current_hook()) {
        if (auto result = (*seam)(temporary.path()); !result) {
            return failure(path, result.error(), 0);
        }
    }
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        return failure(path, "replacing the file", errno);
    }
    temporary.keep();
    if (const int error = sync_folder(folder)) {
        return failure(path, "syncing the folder " + folder.string(), error);
    }
    return {};
}

std::expected<void, std::string> create_parent_folders(const fs::path& path, mode_t dir_mode) {
    fs::path folder;
    for (const fs::path& part : path.parent_path()) {
        folder /= part;
        if (::mkdir(folder.c_str(), dir_mode & 07777) == 0) {
            // mkdir honours the umask; the folder must have exactly the requested mode.
            if (::chmod(folder.c_str(), dir_mode & 07777) != 0) {
                return failure(path, "setting the mode of the folder " + folder.string(), errno);
            }
            continue;
        }
        const int error = errno;
        if (error != EEXIST) return failure(path, "creating the folder " + folder.string(), error);
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0) {
            return failure(path, "checking the folder " + folder.string(), errno);
        }
        if (!S_ISDIR(info.st_mode)) return failure(path, folder.string() + " is not a folder", 0);
    }
    return {};
}

std::expected<void, std::string> write_creating_parent(const fs::path& path, std::string_view bytes,
                                                       mode_t file_mode, mode_t dir_mode) {
    if (auto folders = create_parent_folders(path, dir_mode); !folders) return folders;
    return write(path, bytes, file_mode);
}

BeforeRenameHookForTesting::BeforeRenameHookForTesting(Hook installed) {
    auto shared = std::make_shared<const Hook>(std::move(installed));
    std::lock_guard lock(hook_mutex);
    previous_ = std::exchange(hook, std::move(shared));
}

BeforeRenameHookForTesting::~BeforeRenameHookForTesting() {
    std::lock_guard lock(hook_mutex);
    hook = std::move(previous_);
}

}  // namespace mirn::atomic_file
