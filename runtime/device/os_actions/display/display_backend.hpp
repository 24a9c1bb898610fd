#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the backlight operations
// as a table of slots. The system backend and the simulated device each fill one table;
// display_backend.cpp chooses one of them for the process, and every operation of
// display.hpp calls through it.

#include "os_actions/device_backend.hpp"
#include "os_actions/display/display.hpp"

namespace mirn::os_actions::display {

struct Backend {
    decltype(&display::get_brightness) get_brightness = nullptr;
    decltype(&display::has_ambient_light_sensor) has_ambient_light_sensor = nullptr;
    decltype(&display::set_brightness) set_brightness = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::display
