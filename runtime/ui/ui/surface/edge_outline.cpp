/*
 * Builds the stroke path of a rounded surface, inset half a unit with a matching radius; a rect
 * under one unit gives none.
 */
#include "ui/surface/edge_outline.hpp"

#include <algorithm>

namespace mirn::ui::surface {

draw::Path edge_outline(draw::Rect rect, double radius) {
    constexpr double kHalfLine = 0.5;
    if (rect.width() < 1.0 || rect.height() < 1.0) return {};
    return draw::Path::rounded_rect(rect.inset(kHalfLine, kHalfLine),
                                    std::max(0.0, radius - kHalfLine));
}

}  // namespace mirn::ui::surface
