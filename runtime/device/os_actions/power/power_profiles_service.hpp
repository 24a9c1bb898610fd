#pragma once

// For the implementation files of os_actions only: the power profiles on the machine, through
// the power-profiles service on the system bus.

#include "os_actions/power/power.hpp"

namespace mirn::os_actions::power::system {

std::expected<PowerProfile, Error> get_power_profile();
std::expected<std::vector<PowerProfile>, Error> available_power_profiles();
std::expected<void, Error> set_power_profile(PowerProfile profile);
std::expected<ProfileConditions, Error> profile_conditions();

}  // namespace mirn::os_actions::power::system
