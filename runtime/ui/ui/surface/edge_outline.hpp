#pragma once

#include "ui/draw/geometry.hpp"
#include "ui/draw/path.hpp"

namespace mirn::ui::surface {

// The outline of a rounded surface for a 1-wide stroke: inset by half a unit so the line lies
// wholly inside the surface and stays crisp at scale 1.
draw::Path edge_outline(draw::Rect rect, double radius);

}  // namespace mirn::ui::surface
