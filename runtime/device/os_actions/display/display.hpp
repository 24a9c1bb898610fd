#pragma once

#include <expected>

#include "os_actions/error.hpp"

// Backlight and ambient light of the built-in display.
namespace mirn::os_actions::display {

// The built-in display's brightness from 0 to 1.
std::expected<float, Error> get_brightness();
bool has_ambient_light_sensor();
// Sets the brightness to `percent` of `maximum` (percent from 0 to maximum).
std::expected<void, Error> set_brightness(float percent, float maximum);

}  // namespace mirn::os_actions::display
