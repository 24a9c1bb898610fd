/*
 * Measures application folders without following links. DirFd owns a directory descriptor,
 * open_folder and entry_names open and list folders below one, and measure_entry recurses through
 * them, adding regular-file sizes with saturation. scan_root turns each entry of one root into a
 * StorageItem. scan_storage runs it over the roots in order and marks a category unmeasured when
 * its root, or an item in it, could not be read whole.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "desktop_policy/storage.hpp"
#include "desktop_policy/storage_walk.hpp"

namespace mirn::desktop_policy::storage {
namespace detail {

DirFd& DirFd::operator=(DirFd&& other) noexcept {
    if (this != &other) {
        // The descriptor held before is closed first; then ownership passes from other, which is
        // left at -1.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

DirFd::~DirFd() {
    if (fd_ >= 0) ::close(fd_);
}

int DirFd::release() { return std::exchange(fd_, -1); }

DirFd open_folder(int parent, const char* name) {
    // O_NOFOLLOW refuses a link at the last step, O_DIRECTORY refuses anything that is not a
    // folder, and O_CLOEXEC keeps the descriptor from child processes.
    return DirFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<std::vector<std::string>> entry_names(const DirFd& folder) {
    // fdopendir takes the descriptor over, so it gets a copy of its own.
    const int copy = ::dup(folder.get());
    if (copy < 0) return std::nullopt;
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return std::nullopt;
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on error; only errno, cleared here, tells them
    // apart.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const bool failed = errno != 0;
    ::closedir(stream);
    if (failed) return std::nullopt;
    // Sorted, so items and previews come out in a stable name order.
    std::sort(names.begin(), names.end());
    return names;
}

EntryKind kind_of(unsigned mode) {
    if (S_ISDIR(mode)) return EntryKind::directory;
    if (S_ISREG(mode)) return EntryKind::file;
    if (S_ISLNK(mode)) return EntryKind::link;
    return EntryKind::other;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // For example, with a = max - 1 and b = 5, b exceeds max - a = 1, so the sum stops at max.
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

Measured measure_entry(int parent, const std::string& name, int depth) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // A vanished entry held nothing and stays whole; any other failure leaves the measure
        // partial.
        return {0, errno == ENOENT};
    }
    if (S_ISREG(info.st_mode)) return {static_cast<std::uint64_t>(info.st_size), true};
    // Links, FIFOs and other entries that are neither regular files nor folders add no bytes and
    // stay whole.
    if (!S_ISDIR(info.st_mode)) return {};
    if (depth >= kMaxDepth) return {0, false};
    const DirFd folder = open_folder(parent, name.c_str());
    if (!folder.valid()) return {0, errno == ENOENT};
    const auto names = entry_names(folder);
    if (!names) return {0, false};
    // The folder's own size is not counted, only the files below it.
    Measured total;
    for (const std::string& child : *names) {
        const Measured measured = measure_entry(folder.get(), child, depth + 1);
        total.bytes = saturating_add(total.bytes, measured.bytes);
        total.whole = total.whole && measured.whole;
    }
    return total;
}

}  // namespace detail

namespace {

// Adds one item per entry of `root`; false when the root exists but cannot be read, or holds an
// item that could not be read whole, so that its category's total is not taken for the truth.
bool scan_root(const std::filesystem::path& root, StorageCategory category,
               std::vector<StorageItem>& items) {
    const detail::DirFd folder = detail::open_folder(AT_FDCWD, root.c_str());
    // A missing root holds nothing and stays measured; any other failure to open it does not.
    if (!folder.valid()) return errno == ENOENT;
    const auto names = detail::entry_names(folder);
    if (!names) return false;
    bool whole = true;
    for (const std::string& name : *names) {
        const detail::Measured measured = detail::measure_entry(folder.get(), name);
        items.push_back({name, category, measured.bytes, measured.whole});
        whole = whole && measured.whole;
    }
    return whole;
}

}  // namespace

std::array<std::uint64_t, kCategoryCount> StorageSnapshot::totals() const {
    std::array<std::uint64_t, kCategoryCount> sums{};
    for (const StorageItem& item : items) {
        // A category with no root scanned here, such as synced_files, stays 0.
        std::uint64_t& sum = sums[static_cast<std::size_t>(item.category)];
        sum = detail::saturating_add(sum, item.size);
    }
    return sums;
}

bool StorageSnapshot::measured(StorageCategory category) const {
    return std::find(unmeasured.begin(), unmeasured.end(), category) == unmeasured.end();
}

StorageSnapshot scan_storage(const StorageRoots& roots) {
    StorageSnapshot snapshot;
    if (!scan_root(roots.installed_apps, StorageCategory::installed_apps, snapshot.items)) {
        snapshot.unmeasured.push_back(StorageCategory::installed_apps);
    }
    if (!scan_root(roots.app_data, StorageCategory::app_data, snapshot.items)) {
        snapshot.unmeasured.push_back(StorageCategory::app_data);
    }
    if (roots.cache && !scan_root(*roots.cache, StorageCategory::cache, snapshot.items)) {
        snapshot.unmeasured.push_back(StorageCategory::cache);
    }
    return snapshot;
}

}  // namespace mirn::desktop_policy::storage
