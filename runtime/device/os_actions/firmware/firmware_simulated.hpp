#pragma once

// For firmware_backend.cpp only: firmware on the simulated device document (firmware.cpp), filled
// into the backend table.

#include "os_actions/firmware/firmware_backend.hpp"

namespace mirn::os_actions::firmware::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::firmware::simulated
