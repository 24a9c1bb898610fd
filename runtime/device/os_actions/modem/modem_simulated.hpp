#pragma once

// For modem_backend.cpp only: the modem operations on the simulated device document
// (modem.cpp), filled into the backend table.

#include "os_actions/modem/modem_backend.hpp"

namespace mirn::os_actions::modem::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::modem::simulated
