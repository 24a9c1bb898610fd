#include "device_fleet/identity_root.hpp"

#include <cstdlib>
#include <system_error>

#include "xdg/xdg_paths.hpp"

namespace mirn::device_fleet {

std::filesystem::path identity_root() {
    if (const char* chosen = std::getenv("MIRN_IDENTITY_ROOT"); chosen != nullptr) {
        // A relative root is resolved here, against this program's folder, so the policy helper
        // (which starts elsewhere) is handed the same folder the program reads.
        // An empty one names that folder itself.
        std::error_code unresolved;
        const std::filesystem::path given = chosen[0] == '\0' ? "." : chosen;
        std::filesystem::path root = std::filesystem::absolute(given, unresolved);
        return unresolved ? given : root.lexically_normal();
    }
    std::error_code ignored;
    if (std::filesystem::is_directory("/var/lib/mirn/device", ignored)) return "/var/lib/mirn";
    return mirn::xdg::data_home() / "mirn";
}

std::array<std::filesystem::path, 4> identity_key_paths(const std::filesystem::path& root) {
    return {root / "user-identity/pubkey.bin", root / "user-identity/privkey.bin",
            root / "device-private/keypair.bin", root / "device/cert.bin"};
}

}  // namespace mirn::device_fleet
