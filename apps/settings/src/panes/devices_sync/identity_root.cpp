/*
 * Finds the identity root, re-checking the environment and the filesystem on each call, and lists
 * that root's four key files.
 */
#include "panes/devices_sync/identity_root.hpp"

#include <cstdlib>
#include <system_error>

#include "xdg/xdg_paths.hpp"

namespace settings::panes::devices_sync {

std::filesystem::path identity_root() {
    // An empty value has '\0' as its first character, so the '/' check rejects empty and relative
    // values alike, and they fall through.
    if (const char* chosen = std::getenv("MIRN_IDENTITY_ROOT"); chosen != nullptr && chosen[0] == '/') {
        return std::filesystem::path(chosen);
    }
    // The error is ignored, so a folder that cannot be checked counts as not present.
    std::error_code ignored;
    if (std::filesystem::is_directory("/var/lib/mirn/device", ignored)) return "/var/lib/mirn";
    return mirn::xdg::data_home() / "mirn";
}

std::array<std::filesystem::path, 4> identity_key_paths(const std::filesystem::path& root) {
    return {root / "user-identity/pubkey.bin", root / "user-identity/privkey.bin",
            root / "device-private/keypair.bin", root / "device/cert.bin"};
}

}  // namespace settings::panes::devices_sync
