#pragma once

// For battery_backend.cpp only: the battery on the simulated device document
// (battery_simulated.cpp), filled into the backend table.

#include "os_actions/power/battery_backend.hpp"

namespace mirn::os_actions::battery::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::battery::simulated
