#pragma once

#include <optional>
#include <string>

// Which device the operations change: the machine itself, through the services a Linux
// desktop runs, or the simulated device document named by MIRN_DEVICE_STATE (tests,
// benchmarks, the demo). The choice is made once per process, at the first call, and holds
// for every area; nothing falls back from one to the other.
namespace mirn::os_actions {

// True when MIRN_DEVICE_STATE names a simulated device.
bool simulated_device();

// The simulated device's file while it is in use, for the page that says so.
std::optional<std::string> simulated_device_path();

}  // namespace mirn::os_actions
