#pragma once

// For bluez_backend.cpp only: the Bluetooth operations on the simulated device document
// (bluez_simulated.cpp), filled into the backend table.

#include "os_actions/bluetooth/bluez_backend.hpp"

namespace mirn::os_actions::bluez::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::bluez::simulated
