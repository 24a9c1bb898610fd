/*
 * Builds the storage roots from the XDG data and cache folders; the cache root is kept only when
 * lstat, which does not follow links, finds a folder there.
 */
#include <sys/stat.h>

#include "desktop_policy/storage.hpp"
#include "xdg/xdg_paths.hpp"

namespace mirn::desktop_policy::storage {

StorageRoots StorageRoots::discover() {
    StorageRoots roots;
    const std::filesystem::path data = mirn::xdg::data_home() / "mirn";
    roots.installed_apps = data / "apps";
    roots.app_data = data / "app-data";
    const std::filesystem::path cache = mirn::xdg::cache_home() / "mirn" / "apps";
    struct stat info {};
    if (::lstat(cache.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) roots.cache = cache;
    return roots;
}

}  // namespace mirn::desktop_policy::storage
