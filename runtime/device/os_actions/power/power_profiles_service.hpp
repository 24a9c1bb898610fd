#pragma once

// For power_backend.cpp only: the power profiles on the machine, through the power-profiles
// service on the system bus (power_profiles_service.cpp), filled into the backend table.

#include "os_actions/power/power_backend.hpp"

namespace mirn::os_actions::power::system {

void fill(Backend& slots);

}  // namespace mirn::os_actions::power::system
