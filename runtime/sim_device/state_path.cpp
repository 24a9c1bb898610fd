/*
 * Uses MIRN_DEVICE_STATE when it is set and non-empty, otherwise "mirn/device.json" under the XDG
 * state folder.
 */
#include "sim_device/state_path.hpp"

#include <cstdlib>

#include "xdg_paths/xdg_paths.hpp"

namespace sim_device {

std::filesystem::path state_path() {
    if (const char* value = std::getenv("MIRN_DEVICE_STATE"); value != nullptr && *value != '\0') {
        return value;
    }
    return mirn::xdg::state_home() / "mirn" / "device.json";
}

}  // namespace sim_device
