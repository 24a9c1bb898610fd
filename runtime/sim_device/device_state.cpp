#include "sim_device/device_state.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/safe_read.hpp"
#include "log/log.hpp"
#include "sim_device/seed.hpp"
#include "sim_device/state_path.hpp"

namespace sim_device {
namespace {

// Identifies one version of the file on disk; an atomic replace changes the inode.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

struct Cache {
    std::mutex mutex;
    std::filesystem::path path;
    std::optional<FileStamp> stamp;
    std::optional<FileStamp> rejected;
    Json document;
    bool loaded = false;
};

// Never destroyed: a worker of the shared runtime may still read or change the device while the
// process exits, after the static objects are gone.
Cache& cache() {
    static Cache& instance = *new Cache;
    return instance;
}

std::expected<void, Error> save(Cache& c, const Json& document) {
    const std::string bytes = document.dump(2) + "\n";
    if (auto written = mirn::atomic_file::write_creating_parent(c.path, bytes, 0600, 0700);
        !written) {
        return std::unexpected(Error{"device state could not be saved: " + written.error()});
    }
    c.document = document;
    c.stamp = stamp_of(c.path);
    c.loaded = true;
    return {};
}

// Brings the cache up to date with the file: seeds a missing file, reloads a changed one.
std::expected<void, Error> refresh(Cache& c) {
    const std::filesystem::path path = state_path();
    if (path != c.path) {
        c.path = path;
        c.loaded = false;
        c.stamp.reset();
    }
    const std::optional<FileStamp> stamp = stamp_of(path);
    if (!stamp) {
        // Only a file that is truly absent is seeded; anything else there is left alone.
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 || errno != ENOENT) {
            return std::unexpected(Error{"device state " + path.string() + " could not be read"});
        }
        return save(c, seed_document());
    }
    if (c.loaded && c.stamp == stamp) return {};

    // A FIFO, a device or a huge file there is refused at once, never waited on or read whole.
    auto bytes = mirn::atomic_file::read_document(path);
    if (!bytes || !bytes->has_value()) {
        c.loaded = false;
        const std::string reason = bytes ? "it vanished" : bytes.error().reason;
        return std::unexpected(
            Error{"device state " + path.string() + " could not be read: " + reason});
    }
    Json parsed = Json::parse(**bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        c.loaded = false;
        Error error{"device state " + path.string() +
                    " is not a valid JSON object; it was left unchanged"};
        // One warning per broken version of the file, not one per call.
        if (c.rejected != stamp) {
            c.rejected = stamp;
            mirn::log::warn("device state could not be loaded",
                            {mirn::log::Field{mirn::log::field::error, error.message}});
        }
        return std::unexpected(std::move(error));
    }
    c.document = std::move(parsed);
    c.stamp = stamp;
    c.loaded = true;
    return {};
}

// Holds an exclusive lock on "<state file>.lock" so that changes from several processes follow
// one another instead of overwriting each other.
class ProcessLock {
  public:
    explicit ProcessLock(const std::filesystem::path& state) {
        const std::string lock_path = state.string() + ".lock";
        fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~ProcessLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

Error malformed(const Cache& c, const std::exception& e) {
    return Error{"device state " + c.path.string() + " is malformed: " + e.what()};
}

}  // namespace

std::expected<void, Error> read(const std::function<void(const Json&)>& reader) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    if (auto fresh = refresh(c); !fresh) return fresh;
    try {
        reader(c.document);
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(malformed(c, e));
    }
    return {};
}

std::expected<void, Error> update(const std::function<bool(Json&)>& writer) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    // The first refresh seeds a missing document, which also makes its folder.
    if (auto fresh = refresh(c); !fresh) return fresh;
    ProcessLock across_processes(c.path);
    if (!across_processes.held()) {
        return std::unexpected(Error{"device state " + c.path.string() + " could not be locked"});
    }
    // Another process may have saved between the first look and the lock.
    if (auto fresh = refresh(c); !fresh) return fresh;
    Json copy = c.document;
    try {
        if (!writer(copy)) return {};
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(malformed(c, e));
    }
    return save(c, copy);
}

}  // namespace sim_device
