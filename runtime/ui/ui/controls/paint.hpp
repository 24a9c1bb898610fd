#pragma once

#include "toolkit/geometry.hpp"
#include "ui/draw/cairo_canvas.hpp"
#include "ui/render/frame_context.hpp"

// Drawing shared by the controls.
namespace mirn::ui::controls::paint {

inline constexpr double kFocusRingWidth = 2.0;
inline constexpr double kFocusRingGap = 2.0;
inline constexpr double kDisabledAlpha = 0.45;

inline draw::Rect to_draw(const mirn::toolkit::Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

// The ring drawn around a focused control, just outside `box`.
void focus_ring(draw::CairoCanvas& canvas, const render::FrameContext& frame, const draw::Rect& box,
                double radius);

// A field's box: the card surface with an outline, accent when focused, tinted when hovered.
void field_box(draw::CairoCanvas& canvas, const render::FrameContext& frame, const draw::Rect& box,
               bool focused, bool hovered);

}  // namespace mirn::ui::controls::paint
