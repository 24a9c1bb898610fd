#pragma once

// For the implementation files of os_actions only: the power profiles on the simulated device
// document, used when MIRN_DEVICE_STATE names one (tests, benchmarks, the demo).

#include "os_actions/power/power.hpp"

namespace mirn::os_actions::power::simulated {

std::expected<PowerProfile, Error> get_power_profile();
std::expected<std::vector<PowerProfile>, Error> available_power_profiles();
std::expected<void, Error> set_power_profile(PowerProfile profile);
std::expected<ProfileConditions, Error> profile_conditions();

}  // namespace mirn::os_actions::power::simulated
