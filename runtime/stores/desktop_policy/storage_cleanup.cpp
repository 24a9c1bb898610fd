/*
 * Lists the cache root's entries as a preview sized by the shared walk, then removes chosen
 * entries of that preview through directory descriptors. apply_cleanup reopens the root. For each
 * chosen item, remove_item looks at the entry again without following links and refuses it if its
 * kind changed. A folder is emptied depth-first by empty_folder before it is removed. Failures are
 * gathered and reported together after every other item has been tried.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "desktop_policy/storage.hpp"
#include "desktop_policy/storage_walk.hpp"

namespace mirn::desktop_policy::storage {
namespace {

using detail::DirFd;

std::string errno_text(int error) { return std::strerror(error); }

// Removes everything below the open folder, then nothing more; false when something stays.
bool empty_folder(const DirFd& folder, int depth) {
    // Beyond kMaxDepth nothing is entered, and the folder reports that something stays.
    if (depth >= detail::kMaxDepth) return false;
    const auto names = detail::entry_names(folder);
    if (!names) return false;
    bool emptied = true;
    for (const std::string& name : *names) {
        struct stat info {};
        if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry gone since the listing counts as removed; any other failure to look at it
            // means something stays.
            emptied = emptied && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const DirFd child = detail::open_folder(folder.get(), name.c_str());
            // Swapped for a link or a file since the look: not entered.
            if (!child.valid() || !empty_folder(child, depth + 1)) {
                emptied = false;
                continue;
            }
            // The child is removed only once it is empty; ENOENT means another process removed it
            // first.
            if (::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                emptied = false;
            }
        } else if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
            emptied = false;
        }
    }
    return emptied;
}

// Why the item was left in place, or none once it is gone.
std::optional<std::string> remove_item(const DirFd& root, const std::string& name,
                                       EntryKind expected) {
    struct stat info {};
    if (::fstatat(root.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return errno_text(errno);
    }
    // The kind must match the preview's: for example, a folder swapped for a link since the
    // preview is refused, not removed.
    if (detail::kind_of(info.st_mode) != expected) return "changed since the preview";
    if (expected != EntryKind::directory) {
        if (::unlinkat(root.get(), name.c_str(), 0) == 0 || errno == ENOENT) return std::nullopt;
        return errno_text(errno);
    }
    const DirFd folder = detail::open_folder(root.get(), name.c_str());
    if (!folder.valid()) {
        if (errno == ENOENT) return std::nullopt;
        // O_NOFOLLOW and O_DIRECTORY make a link or a non-folder fail with ELOOP or ENOTDIR, so
        // those errors mean the entry changed.
        return errno == ELOOP || errno == ENOTDIR ? "changed since the preview" : errno_text(errno);
    }
    if (!empty_folder(folder, 1)) return "could not be removed completely";
    if (::unlinkat(root.get(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
        return std::nullopt;
    }
    return errno_text(errno);
}

}  // namespace

std::expected<CleanupPreview, std::string> preview_cache_cleanup(
    const std::filesystem::path& cache_root) {
    const DirFd root = detail::open_folder(AT_FDCWD, cache_root.c_str());
    if (!root.valid()) {
        const int error = errno;
        return std::unexpected(cache_root.string() + ": " + errno_text(error));
    }
    const auto names = detail::entry_names(root);
    if (!names) return std::unexpected(cache_root.string() + ": could not be listed");
    CleanupPreview preview;
    preview.root = cache_root;
    for (const std::string& name : *names) {
        struct stat info {};
        if (::fstatat(root.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Entries that vanished since the listing are dropped silently; others that cannot be
            // looked at count as unread.
            if (errno != ENOENT) ++preview.unread;
            continue;
        }
        const detail::Measured measured = detail::measure_entry(root.get(), name);
        const std::uint64_t size = measured.bytes;
        // An empty entry frees nothing, so it is left out of the preview, and it counts as unread
        // only when it was not read whole.
        if (size == 0) {
            if (!measured.whole) ++preview.unread;
            continue;
        }
        preview.items.push_back({cache_root / name, size, detail::kind_of(info.st_mode)});
        preview.total_size = detail::saturating_add(preview.total_size, size);
    }
    // Names arrive sorted, and the stable sort keeps that order among equal sizes: sizes a 5, b 9,
    // c 5 give b, a, c.
    std::stable_sort(preview.items.begin(), preview.items.end(),
                     [](const CleanupItem& a, const CleanupItem& b) { return a.size > b.size; });
    return preview;
}

std::expected<void, std::string> apply_cleanup(const CleanupPreview& preview,
                                               std::span<const std::size_t> positions) {
    const DirFd root = detail::open_folder(AT_FDCWD, preview.root.c_str());
    if (!root.valid()) {
        const int error = errno;
        return std::unexpected(preview.root.string() + ": " + errno_text(error));
    }
    std::string skipped;
    auto note = [&skipped](const std::string& what, const std::string& why) {
        if (!skipped.empty()) skipped += "; ";
        skipped += what + " " + why;
    };
    for (const std::size_t position : positions) {
        // Positions past the preview are ignored; a repeated position finds the entry gone and
        // counts as removed.
        if (position >= preview.items.size()) continue;
        const CleanupItem& item = preview.items[position];
        const std::string name = item.path.filename().string();
        // Only a direct entry of the root is ever removed.
        if (item.path.parent_path() != preview.root || name.empty() || name == "." ||
            name == "..") {
            note(item.path.string(), "is outside the cache");
            continue;
        }
        if (auto why = remove_item(root, name, item.kind)) note(name, *why);
    }
    if (!skipped.empty()) return std::unexpected("left in place: " + skipped);
    return {};
}

}  // namespace mirn::desktop_policy::storage
