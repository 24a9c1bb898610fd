#pragma once

#include <cstdint>
#include <string>

namespace mirn::ui::atspi {

// One key press or release as the desktop's device event controller hears it: the key symbol
// and the hardware key code of the window system, its modifier mask, and what the key types.
struct DeviceKey {
    bool pressed = true;
    std::int32_t keysym = 0;
    std::int32_t keycode = 0;
    std::int32_t modifiers = 0;
    std::int32_t timestamp = 0;  // milliseconds, as the window system counts them
    // The typed character for a key that types one, else the key's name ("Tab", "space").
    std::string text;
    bool is_text = false;
};

}  // namespace mirn::ui::atspi
