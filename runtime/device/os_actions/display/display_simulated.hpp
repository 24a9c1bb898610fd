#pragma once

// For the implementation files of os_actions only: the backlight on the simulated device
// document, used when MIRN_DEVICE_STATE names one.

#include "os_actions/display/display.hpp"

namespace mirn::os_actions::display::simulated {

std::expected<float, Error> get_brightness();
bool has_ambient_light_sensor();
std::expected<void, Error> set_brightness(float percent, float maximum);

}  // namespace mirn::os_actions::display::simulated
