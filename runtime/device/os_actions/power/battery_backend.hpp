#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the battery operations as
// a table of slots. The system backend and the simulated device each fill one table;
// battery_backend.cpp chooses one of them for the process, and every operation of
// battery.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/power/battery.hpp"

namespace mirn::os_actions::battery {

struct Backend {
    decltype(&battery::read_battery) read_battery = nullptr;
    decltype(&battery::power_devices) power_devices = nullptr;
    decltype(&battery::charge_capability) charge_capability = nullptr;
    decltype(&battery::set_charge_limit_checked) set_charge_limit_checked = nullptr;
    decltype(&battery::charge_history) charge_history = nullptr;
    decltype(&battery::read_power_supply) read_power_supply = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::battery
