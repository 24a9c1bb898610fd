#pragma once

// For battery_backend.cpp only: the battery on the machine, through UPower on the system bus; the
// charge cap through UPower's charge thresholds where it offers them, else through the battery's
// own threshold files (charge_sysfs.hpp). Filled into the backend table by battery_upower.cpp.

#include "os_actions/power/battery_backend.hpp"

namespace mirn::os_actions::battery::system {

void fill(Backend& slots);

}  // namespace mirn::os_actions::battery::system
