#pragma once

#include "toolkit/drawing.hpp"
#include "toolkit/geometry.hpp"
#include "ui/draw/geometry.hpp"

// Small conversions between the contract's geometry and the engine's drawing geometry.
namespace mirn::ui::widget {

inline draw::Rect to_draw(const mirn::toolkit::Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }
inline mirn::toolkit::Rect to_toolkit(const draw::Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

// Rule of the layout bookkeeping: a rectangle that is all zero was never laid out.
inline bool never_laid_out(const mirn::toolkit::Rect& r) {
    return r.x0 == 0.0 && r.y0 == 0.0 && r.x1 == 0.0 && r.y1 == 0.0;
}

// Whether a widget at `rect` is outside the visible part of the frame.
inline bool culled(const mirn::toolkit::Rect& rect,
                   const mirn::toolkit::PresenceContext& presence) {
    return presence.visible && mirn::toolkit::is_culled(rect, *presence.visible);
}

}  // namespace mirn::ui::widget
