#include "atomic_file/file_identity.hpp"

#include <sys/stat.h>

#include <chrono>

namespace mirn::atomic_file {
namespace {

// Far longer than a step of the clock a local file system stamps from (a few milliseconds),
// short enough that a large document just saved is not read again for long: until then every
// question reads it afresh.
constexpr std::int64_t kSettleNs = 250'000'000;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

bool FileIdentity::same_version(const FileIdentity& other) const {
    return settled && other.settled && *this == other;
}

FileIdentity file_identity(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return FileIdentity{.settled = true};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t changed = nanoseconds(info.st_ctim);
    const std::int64_t modified = nanoseconds(info.st_mtim);
    return FileIdentity{.exists = true,
                        .device = info.st_dev,
                        .inode = info.st_ino,
                        .size = info.st_size,
                        .modified_ns = modified,
                        .changed_ns = changed,
                        .settled = now - changed >= kSettleNs && now - modified >= kSettleNs};
}

}  // namespace mirn::atomic_file
