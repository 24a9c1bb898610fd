/*
 * Finds the identity folder and tells whether an id can name a folder in it; index_path and
 * signing_key_path only join names and check nothing.
 */
#include <cstdlib>

#include "identities/identities.hpp"
#include "xdg/xdg_paths.hpp"

namespace mirn::identities {

bool plain_identity_id(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    return id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

namespace unix {

std::optional<std::filesystem::path> identity_dir_from_env() {
    const char* chosen = std::getenv("MIRN_IDENTITY_DIR");
    // A value not starting with "/", relative or empty, is passed over, so the folder never
    // depends on the current folder.
    if (chosen != nullptr && chosen[0] == '/') return std::filesystem::path(chosen);
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::filesystem::path(data) / "mirn/identities";
    const std::filesystem::path home = mirn::xdg::home_dir();
    // An absolute XDG_DATA_HOME was already taken above even when home is "/"; only this fallback
    // refuses to place identities under "/".
    if (home == "/") return std::nullopt;
    return mirn::xdg::data_home() / "mirn/identities";
}

std::filesystem::path index_path(const std::filesystem::path& dir) { return dir / kIndexFileName; }

std::filesystem::path signing_key_path(const std::filesystem::path& dir, std::string_view id) {
    return dir / std::string(id) / kSigningKeyFileName;
}

}  // namespace unix
}  // namespace mirn::identities
