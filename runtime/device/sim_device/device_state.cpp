#include "sim_device/device_state.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/safe_read.hpp"
#include "json/json.hpp"
#include "log/log.hpp"
#include "log/warn_changed.hpp"
#include "sim_device/seed.hpp"
#include "sim_device/state_path.hpp"

namespace mirn::sim_device {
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

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLockRetry{20};

// What a person reads when a call fails. The file's path and the library's own words are for
// whoever maintains the device, so they go to the log (see `report_failure`).
constexpr std::string_view kUnreadable = "the device state could not be read";
constexpr std::string_view kDamaged = "the device state is damaged and was left unchanged";
constexpr std::string_view kBusy =
    "another program is changing the device state; try again in a moment";
constexpr std::string_view kNotSaved = "the device state could not be saved";
constexpr std::string_view kNotLocked = "the device state could not be locked";

// Levels written one member per line; deeper values go on their parent's line, so that the text
// stays proportional to the document however deep it is.
constexpr std::size_t kIndentedLevels = 16;

struct Cache {
    std::timed_mutex mutex;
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

// The layout of dump(2) for the first levels, compact below them.
void append_pretty(std::string& out, const Json& value, std::size_t level) {
    if (level >= kIndentedLevels || !value.is_structured() || value.empty()) {
        out += value.dump();
        return;
    }
    const bool object = value.is_object();
    out += object ? '{' : '[';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += first ? "\n" : ",\n";
        first = false;
        out.append(2 * (level + 1), ' ');
        if (object) {
            out += Json(it.key()).dump();
            out += ": ";
        }
        append_pretty(out, *it, level + 1);
    }
    out += '\n';
    out.append(2 * level, ' ');
    out += object ? '}' : ']';
}

Json to_document(const mirn::json::Value& value) {
    if (const auto* object = value.as_object()) {
        Json out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(object->size());
        // The reader refused repeated names, so members go in without the map's linear search.
        for (const auto& [name, member] : *object) members.emplace_back(name, to_document(member));
        return out;
    }
    if (const auto* array = value.as_array()) {
        Json out = Json::array();
        for (const auto& element : *array) out.push_back(to_document(element));
        return out;
    }
    if (const auto* text = value.as_string()) return *text;
    if (const auto* flag = value.as_bool()) return *flag;
    if (const auto* number = value.as_unsigned()) return *number;
    if (const auto* number = value.as_negative()) return *number;
    if (const auto* number = value.as_double()) return *number;
    return nullptr;
}

// The document read by the strict JSON kit: its nesting budget keeps the recursive copies and
// writes of nlohmann's tree shallow, and its repeated-name check is linear where nlohmann's
// ordered objects search every member for every new one.
std::expected<Json, std::string> parse_document(std::string_view bytes) {
    auto value = mirn::json::read<mirn::json::Value>(
        bytes, mirn::json::ReadOptions{.check_utf8 = true, .max_depth = kMaxDepth});
    if (!value) return std::unexpected(std::move(value.error().message));
    if (!value->as_object()) return std::unexpected(std::string("the document is not an object"));
    return to_document(*value);
}

std::expected<void, Error> save(Cache& c, const Json& document) {
    std::string bytes;
    try {
        append_pretty(bytes, document, 0);
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(report_failure(
            kNotSaved, "device state " + c.path.string() + " could not be saved: " + e.what()));
    }
    bytes += '\n';
    if (auto written = mirn::atomic_file::write_creating_parent(c.path, bytes, 0600, 0700);
        !written) {
        return std::unexpected(report_failure(
            kNotSaved,
            "device state " + c.path.string() + " could not be saved: " + written.error()));
    }
    c.document = document;
    c.stamp = stamp_of(c.path);
    c.loaded = true;
    return {};
}

// Holds an exclusive lock on "<state file>.lock" so that changes from several processes follow
// one another instead of overwriting each other. Gives up at `give_up`: another process may hold
// the lock for as long as it likes, and the caller may be the UI thread.
class ProcessLock {
  public:
    ProcessLock(const std::filesystem::path& state, Clock::time_point give_up) {
        const std::string lock_path = state.string() + ".lock";
        fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error != EWOULDBLOCK || Clock::now() >= give_up) {
                timed_out_ = error == EWOULDBLOCK;
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(kLockRetry);
        }
    }
    ~ProcessLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    bool held() const { return fd_ >= 0; }
    bool timed_out() const { return timed_out_; }

  private:
    int fd_ = -1;
    bool timed_out_ = false;
};

Error busy(const std::filesystem::path& path) {
    return report_failure(kBusy, "another program is changing the device state " + path.string());
}

// Brings the cache up to date with the file: seeds a missing file, reloads a changed one.
// `locked` tells whether the caller holds the lock shared with other processes; a missing file
// is only ever seeded under it (see `seed_under_lock`), waiting for it until `give_up`.
std::expected<void, Error> refresh(Cache& c, Clock::time_point give_up, bool locked);

// Seeds the missing document under the lock other processes take to change it, and only if it is
// still missing once the lock is held: a document another program made meanwhile is loaded, never
// replaced by the seed.
std::expected<void, Error> seed_under_lock(Cache& c, Clock::time_point give_up) {
    // The lock file lives beside the document, so its folder is made first.
    if (auto folder = mirn::atomic_file::create_parent_folders(c.path, 0700); !folder) {
        return std::unexpected(report_failure(
            kNotSaved, "device state " + c.path.string() + " could not be saved: " + folder.error()));
    }
    ProcessLock across_processes(c.path, give_up);
    if (across_processes.timed_out()) return std::unexpected(busy(c.path));
    if (!across_processes.held()) {
        return std::unexpected(
            report_failure(kNotLocked, "device state " + c.path.string() + " could not be locked"));
    }
    return refresh(c, give_up, true);
}

std::expected<void, Error> refresh(Cache& c, Clock::time_point give_up, bool locked) {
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
            return std::unexpected(report_failure(
                kUnreadable, "device state " + path.string() + " could not be read"));
        }
        if (!locked) return seed_under_lock(c, give_up);
        return save(c, seed_document());
    }
    if (c.loaded && c.stamp == stamp) return {};

    // A FIFO, a device or a huge file there is refused at once, never waited on or read whole.
    auto bytes = mirn::atomic_file::read_document(path);
    if (!bytes || !bytes->has_value()) {
        c.loaded = false;
        const std::string reason = bytes ? "it vanished" : bytes.error().reason;
        return std::unexpected(report_failure(
            kUnreadable, "device state " + path.string() + " could not be read: " + reason));
    }
    auto parsed = parse_document(**bytes);
    if (!parsed) {
        c.loaded = false;
        const std::string detail = "device state " + path.string() +
                                   " is not a valid JSON object (" + parsed.error() +
                                   "); it was left unchanged";
        // One warning per broken version of the file, not one per call.
        if (c.rejected != stamp) {
            c.rejected = stamp;
            mirn::log::warn("device state could not be loaded",
                            {mirn::log::Field{mirn::log::field::kError, detail}});
        }
        return std::unexpected(Error{std::string(kDamaged)});
    }
    c.document = std::move(*parsed);
    c.stamp = stamp;
    c.loaded = true;
    return {};
}

Error malformed(const Cache& c, const std::exception& e) {
    return report_failure(kDamaged,
                          "device state " + c.path.string() + " is malformed: " + e.what());
}

}  // namespace

Error report_failure(std::string_view plain, std::string detail) {
    mirn::log::warn_when_changed("device state call failed", detail);
    return Error{std::string(plain)};
}

std::expected<void, Error> read(const std::function<void(const Json&)>& reader,
                                std::chrono::milliseconds patience) {
    Cache& c = cache();
    const Clock::time_point give_up = Clock::now() + patience;
    std::unique_lock lock(c.mutex, give_up);
    if (!lock.owns_lock()) return std::unexpected(busy(state_path()));
    if (auto fresh = refresh(c, give_up, false); !fresh) return fresh;
    try {
        reader(c.document);
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(malformed(c, e));
    }
    return {};
}

std::expected<void, Error> update(const std::function<bool(Json&)>& writer,
                                  std::chrono::milliseconds patience) {
    Cache& c = cache();
    const Clock::time_point give_up = Clock::now() + patience;
    std::unique_lock lock(c.mutex, give_up);
    if (!lock.owns_lock()) return std::unexpected(busy(state_path()));
    // The first refresh seeds a missing document, which also makes its folder.
    if (auto fresh = refresh(c, give_up, false); !fresh) return fresh;
    ProcessLock across_processes(c.path, give_up);
    if (across_processes.timed_out()) return std::unexpected(busy(c.path));
    if (!across_processes.held()) {
        return std::unexpected(
            report_failure(kNotLocked, "device state " + c.path.string() + " could not be locked"));
    }
    // Another process may have saved between the first look and the lock.
    if (auto fresh = refresh(c, give_up, true); !fresh) return fresh;
    Json copy = c.document;
    try {
        if (!writer(copy)) return {};
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(malformed(c, e));
    }
    return save(c, copy);
}

}  // namespace mirn::sim_device
