#pragma once

// For display_backend.cpp only: the backlight on the simulated device document (display.cpp),
// filled into the backend table.

#include "os_actions/display/display_backend.hpp"

namespace mirn::os_actions::display::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::display::simulated
