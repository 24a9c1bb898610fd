#pragma once

// Local storage as the Storage section shows it: the folders Mirn applications keep, measured
// per application, and the cleanup of their caches after a preview.
//
// The roots, one folder per application below each:
//   - installed applications: $XDG_DATA_HOME/mirn/apps
//   - application data:       $XDG_DATA_HOME/mirn/app-data
//   - application caches:     $XDG_CACHE_HOME/mirn/apps
// Sizes count regular files only; symbolic links are measured as links and never followed.
//
// Cleanup removes only items of its preview, each one checked again at removal: it must still be
// a direct entry of the cache root, of the kind the preview saw. The walk goes from the cache
// root through directory descriptors, so a link met anywhere is removed as a link and whatever
// it points at is left alone. All calls block on the file system: run them off the UI thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirn::desktop_policy::storage {

enum class StorageCategory : std::uint8_t {
    installed_apps = 0,
    app_data = 1,
    cache = 2,
    synced_files = 3,
};
inline constexpr std::size_t kCategoryCount = 4;

struct StorageRoots {
    std::filesystem::path installed_apps;
    std::filesystem::path app_data;
    // Named only when it is a folder (not a link to one) at discovery.
    std::optional<std::filesystem::path> cache;

    // The roots under the person's XDG folders.
    static StorageRoots discover();
};

struct StorageItem {
    std::string name;
    StorageCategory category = StorageCategory::installed_apps;
    std::uint64_t size = 0;
    // False when some of it could not be read (a folder this user may not open, say): `size`
    // then counts only what could.
    bool whole = true;

    bool operator==(const StorageItem&) const = default;
};

struct StorageSnapshot {
    // One per application folder, root by root in the order above, names sorted within a root.
    std::vector<StorageItem> items;
    // Categories whose root exists but could not be read, or holds an item not read whole.
    std::vector<StorageCategory> unmeasured;

    // The bytes per category, indexed by the category's value.
    std::array<std::uint64_t, kCategoryCount> totals() const;
    bool measured(StorageCategory category) const;
};

// A missing root holds nothing; a root that cannot be read, or an item in it that cannot be read
// whole, leaves its category unmeasured.
StorageSnapshot scan_storage(const StorageRoots& roots);

enum class EntryKind : std::uint8_t { directory, file, link, other };

struct CleanupItem {
    std::filesystem::path path;  // the cache root joined with one entry name
    std::uint64_t size = 0;
    EntryKind kind = EntryKind::directory;
};

struct CleanupPreview {
    std::filesystem::path root;
    // Entries of the root that hold something, largest first.
    std::vector<CleanupItem> items;
    std::uint64_t total_size = 0;
    // Entries of which this user may read nothing (a folder of another owner, say): they stay,
    // and are not offered.
    std::size_t unread = 0;
};

// The entries of the cache root that hold bytes. Fails when the root is missing, is not a
// folder or cannot be read.
std::expected<CleanupPreview, std::string> preview_cache_cleanup(
    const std::filesystem::path& cache_root);

// Removes the preview's items at `positions`. An item that is gone already counts as removed;
// one that changed kind, left the root or could not be removed is skipped, and the cleanup then
// fails naming every such item, after removing the others.
std::expected<void, std::string> apply_cleanup(const CleanupPreview& preview,
                                               std::span<const std::size_t> positions);

}  // namespace mirn::desktop_policy::storage
