#pragma once

// What the Mouse & Keyboard operations ask of the device: the installed keyboard layouts.
// live_input_access() binds it; tests may stand in.

#include <functional>
#include <vector>

#include "input/keyboard_layouts.hpp"

namespace settings {

struct InputAccess {
    std::function<std::vector<input::KeyboardLayoutEntry>()> keyboard_layouts;
};

InputAccess live_input_access();

}  // namespace settings
