#pragma once

// For time_backend.cpp only: the time operations on the simulated device document
// (time_simulated.cpp), filled into the backend table.

#include "os_actions/time/time_backend.hpp"

namespace mirn::os_actions::time::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::time::simulated
