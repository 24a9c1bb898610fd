/*
 * Builds paths under the "mirn" folder of the XDG configuration home, refusing names that are
 * empty, rooted or contain a ".." part, and a configuration home that is empty or relative.
 */
#include "settings_store/settings_path.hpp"

#include "xdg/xdg_paths.hpp"

namespace mirn::settings_store {

std::optional<std::filesystem::path> config_path(std::string_view name) {
    const std::filesystem::path relative(name);
    if (relative.empty() || relative.has_root_path()) return std::nullopt;
    // Each element is checked on its own, so "a/../../x" is refused even though it begins inside
    // the folder.
    for (const auto& part : relative) {
        if (part == "..") return std::nullopt;
    }
    std::filesystem::path config = mirn::xdg::config_home();
    if (config.empty() || !config.is_absolute()) return std::nullopt;
    return config / "mirn" / relative;
}

std::optional<std::filesystem::path> settings_path() { return config_path("settings.json"); }

}  // namespace mirn::settings_store
