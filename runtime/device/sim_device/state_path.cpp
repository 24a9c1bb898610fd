/*
 * Resolves the simulated device's state file: the environment variable when it names something,
 * otherwise a fixed file under the XDG state directory.
 */
#include "sim_device/state_path.hpp"

#include <cstdlib>

#include "xdg/xdg_paths.hpp"

namespace mirn::sim_device {

std::optional<std::filesystem::path> explicit_state_path() {
    if (const char* value = std::getenv("MIRN_DEVICE_STATE"); value != nullptr && *value != '\0') {
        return std::filesystem::path(value);
    }
    return std::nullopt;
}

std::filesystem::path state_path() {
    if (auto named = explicit_state_path()) return *named;
    return mirn::xdg::state_home() / "mirn" / "device.json";
}

}  // namespace mirn::sim_device
