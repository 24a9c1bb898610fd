#pragma once

#include <filesystem>
#include <optional>

namespace mirn::sim_device {

// $MIRN_DEVICE_STATE when set and non-empty, else $XDG_STATE_HOME/mirn/device.json.
// Read from the environment on every call, so a test can point the device elsewhere.
std::filesystem::path state_path();

// $MIRN_DEVICE_STATE when set and non-empty: a simulated device was asked for.
std::optional<std::filesystem::path> explicit_state_path();

}  // namespace mirn::sim_device
