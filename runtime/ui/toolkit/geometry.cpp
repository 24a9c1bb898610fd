#include "toolkit/geometry.hpp"

#include <cmath>

namespace mirn::toolkit {

bool contains(const Rect& rect, Point point) {
    // Written so that every comparison with NaN is false and lands outside.
    return rect.x0 <= point.x && point.x < rect.x1 && rect.y0 <= point.y && point.y < rect.y1;
}

Rect visible_part(const Rect& rect, const Rect& visible) {
    // fmax and fmin ignore a NaN operand when the other one is a number.
    Rect part;
    part.x0 = std::fmax(rect.x0, visible.x0);
    part.y0 = std::fmax(rect.y0, visible.y0);
    part.x1 = std::fmax(std::fmin(rect.x1, visible.x1), part.x0);
    part.y1 = std::fmax(std::fmin(rect.y1, visible.y1), part.y0);
    return part;
}

bool is_culled(const Rect& rect, const Rect& visible) {
    Rect part = visible_part(rect, visible);
    return part.width() * part.height() == 0.0;
}

}  // namespace mirn::toolkit
