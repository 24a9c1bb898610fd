#include "desktop_entry/cache.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "atomic_file/safe_read.hpp"
#include "xdg/xdg_paths.hpp"

namespace mirn::desktop_entry::cache {
namespace {

namespace fs = std::filesystem;

struct Candidate {
    fs::path file;
    std::string entry_id;
};

// What one folder held at its modification time: the files directly in it and its sub-folders.
struct FolderScan {
    fs::file_time_type modified;
    std::vector<std::pair<std::string, std::optional<DesktopEntry>>> files;  // entry id, entry
    std::vector<fs::path> folders;
};

std::mutex g_mutex;
std::map<fs::path, FolderScan> g_folders;

// The person's entries may be anything: what is no regular file within the limit is skipped
// at once, and one swapped for a FIFO after its folder was listed is never waited on.
std::optional<std::string> read_small_file(const fs::path& path) {
    auto text = mirn::atomic_file::read_document(path, {.size_limit = kMaxEntryBytes});
    if (!text || !*text) return std::nullopt;
    return std::move(**text);
}

FolderScan scan_folder(const fs::path& root, const fs::path& folder, fs::file_time_type modified) {
    FolderScan scan{.modified = modified, .files = {}, .folders = {}};
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return scan;
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) break;
        const fs::path path = entries->path();
        std::error_code kind_error;
        if (entries->is_directory(kind_error)) {
            scan.folders.push_back(path);
            continue;
        }
        if (path.extension() != ".desktop" || !entries->is_regular_file(kind_error)) continue;
        std::string id = entry_id_for(root, path);
        std::optional<DesktopEntry> entry;
        if (auto text = read_small_file(path)) entry = parse_entry(*text, id);
        scan.files.emplace_back(std::move(id), std::move(entry));
    }
    return scan;
}

// Adds the entries of `folder` and its sub-folders whose ids are not taken yet. Caller holds
// the lock.
void collect(const fs::path& root, const fs::path& folder, std::map<std::string, bool>& taken,
             std::vector<DesktopEntry>& out, int depth) {
    // Links could form a cycle; no real tree of applications is this deep.
    constexpr int kMaxDepth = 16;
    if (depth > kMaxDepth) return;
    std::error_code error;
    const fs::file_time_type modified = fs::last_write_time(folder, error);
    if (error) {
        g_folders.erase(folder);
        return;
    }
    auto found = g_folders.find(folder);
    if (found == g_folders.end() || found->second.modified != modified) {
        found = g_folders.insert_or_assign(folder, scan_folder(root, folder, modified)).first;
    }
    const FolderScan& scan = found->second;
    for (const auto& [id, entry] : scan.files) {
        // A file that is no shown application still takes its id, hiding later ones.
        if (!taken.emplace(id, true).second) continue;
        if (entry) out.push_back(*entry);
    }
    const std::vector<fs::path> folders = scan.folders;
    for (const fs::path& sub : folders) collect(root, sub, taken, out, depth + 1);
}

}  // namespace

std::vector<DesktopEntry> cached_scan_in(std::span<const fs::path> data_dirs) {
    const std::lock_guard lock(g_mutex);
    std::map<std::string, bool> taken;
    std::vector<DesktopEntry> out;
    for (const fs::path& dir : data_dirs) {
        const fs::path root = dir / "applications";
        collect(root, root, taken, out, 0);
    }
    std::ranges::sort(out, {}, &DesktopEntry::entry_id);
    return out;
}

std::vector<DesktopEntry> cached_scan() {
    std::vector<fs::path> dirs{mirn::xdg::data_home()};
    for (fs::path& dir : mirn::xdg::data_dirs()) dirs.push_back(std::move(dir));
    return cached_scan_in(dirs);
}

}  // namespace mirn::desktop_entry::cache
