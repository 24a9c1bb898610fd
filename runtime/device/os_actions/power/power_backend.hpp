#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the power-profile
// operations as a table of slots. The system backend and the simulated device each fill one table;
// power_backend.cpp chooses one of them for the process, and every operation of
// power.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/power/power.hpp"

namespace mirn::os_actions::power {

struct Backend {
    decltype(&power::get_power_profile) get_power_profile = nullptr;
    decltype(&power::available_power_profiles) available_power_profiles = nullptr;
    decltype(&power::set_power_profile) set_power_profile = nullptr;
    decltype(&power::profile_conditions) profile_conditions = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::power
