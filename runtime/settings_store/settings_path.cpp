/*
 * Locates the settings document under the XDG configuration folder, refusing an empty or relative
 * folder.
 */
#include "settings_store/settings_path.hpp"

#include "xdg_paths/xdg_paths.hpp"

namespace settings_store {

std::optional<std::filesystem::path> settings_path() {
    std::filesystem::path config = mirn::xdg::config_home();
    if (config.empty() || !config.is_absolute()) return std::nullopt;
    return config / "mirn" / "settings.json";
}

}  // namespace settings_store
