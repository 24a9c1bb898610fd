/*
 * Lists installed packages by scanning each data folder's "mirn/packages" for subfolders that hold
 * a regular "manifest.json". A std::map keyed by folder name gives the first data folder to claim
 * an id the win and yields the packages sorted by id. Filesystem errors make a folder or entry
 * count as absent, never as a failure.
 */
#include "launcher/registry.hpp"

#include <map>
#include <system_error>

#include "xdg/xdg_paths.hpp"

namespace mirn::launcher::registry {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPackagesFolder = "mirn/packages";
constexpr std::string_view kManifestFile = "manifest.json";

bool names_directory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool names_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Adds the packages of one data folder whose ids are not taken yet.
void collect(const fs::path& data_dir, std::map<std::string, fs::path>& found) {
    const fs::path packages = data_dir / kPackagesFolder;
    std::error_code error;
    fs::directory_iterator entries(packages, error);
    if (error) return;
    // An error while advancing stops this data folder's scan but keeps the packages already found.
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) return;
        const fs::path folder = entries->path();
        std::string id = folder.filename().string();
        // Hidden names are skipped, and the taken-id test comes before the filesystem checks so an
        // earlier data folder's package is never replaced.
        if (id.empty() || id.front() == '.' || found.contains(id)) continue;
        if (!names_directory(folder) || !names_file(folder / kManifestFile)) continue;
        found.emplace(std::move(id), folder);
    }
}

}  // namespace

std::vector<InstalledPackage> list_installed_in(std::span<const fs::path> data_dirs) {
    std::map<std::string, fs::path> found;
    for (const fs::path& dir : data_dirs) collect(dir, found);
    std::vector<InstalledPackage> packages;
    packages.reserve(found.size());
    // Map order gives the result in ascending id order.
    for (auto& [id, folder] : found) packages.push_back({id, std::move(folder)});
    return packages;
}

std::vector<InstalledPackage> list_installed() {
    // The person's data folder goes first so that its packages win over the system's.
    std::vector<fs::path> dirs{mirn::xdg::data_home()};
    for (fs::path& dir : mirn::xdg::data_dirs()) dirs.push_back(std::move(dir));
    return list_installed_in(dirs);
}

std::string display_name_for_package_id(std::string_view id) {
    // For example "a.b.Viewer" gives "Viewer", while "viewer" and "a.b." are returned whole.
    const std::size_t dot = id.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == id.size()) return std::string(id);
    return std::string(id.substr(dot + 1));
}

}  // namespace mirn::launcher::registry
