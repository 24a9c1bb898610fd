#pragma once

// For power_backend.cpp only: the power profiles on the simulated device document
// (power_simulated.cpp), filled into the backend table.

#include "os_actions/power/power_backend.hpp"

namespace mirn::os_actions::power::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::power::simulated
