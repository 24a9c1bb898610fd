#pragma once

#include <optional>

#include "toolkit/event.hpp"

union SDL_Event;

namespace mirn::ui::loop {

// The contract's form of an SDL input event; none for events that are not input (window
// changes, quit, wakes). Positions stay in the window's logical units.
std::optional<mirn::toolkit::Event> translate(const SDL_Event& event);

}  // namespace mirn::ui::loop
