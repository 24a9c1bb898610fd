#pragma once

#include <optional>

#include "toolkit/event.hpp"

union SDL_Event;

namespace mirn::ui::loop {

// The contract's form of an SDL input event; none for events that are not input (window
// changes, quit, wakes). Positions stay in the window's logical units.
// Pointer positions are divided by `zoom`, the window's interface scale.
std::optional<mirn::toolkit::Event> translate(const SDL_Event& event, double zoom = 1.0);

}  // namespace mirn::ui::loop
