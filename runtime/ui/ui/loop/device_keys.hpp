#pragma once

#include <optional>

#include "ui/atspi/device_key.hpp"

struct SDL_KeyboardEvent;

namespace mirn::ui::loop {

// A key press or release as the desktop's device event controller hears it from a toolkit: the
// X key symbol and key code (the evdev code the window system reads, plus 8), the X modifier
// mask and the key's text or name. None for a key with no symbol known here.
std::optional<atspi::DeviceKey> device_key(const SDL_KeyboardEvent& event);

}  // namespace mirn::ui::loop
