#pragma once

#include "toolkit/widget_values.hpp"
#include "ui/draw/cairo_canvas.hpp"
#include "ui/render/frame_context.hpp"

namespace mirn::ui::focus {

inline constexpr double kTooltipTextSize = 12.0;
inline constexpr double kTooltipPadding = 6.0;
inline constexpr double kTooltipGap = 6.0;

// Where a tooltip for `hit` shows: below its anchor, or above it when there is no room below,
// kept inside the window.
mirn::toolkit::Rect tooltip_box(const mirn::toolkit::TooltipHit& hit, mirn::toolkit::Size text,
                                mirn::toolkit::Size viewport);

// Draws the tooltip over everything else; the loop calls it last in a frame.
void draw_tooltip(draw::CairoCanvas& canvas, const render::FrameContext& frame,
                  const mirn::toolkit::TooltipHit& hit, mirn::toolkit::Size viewport);

}  // namespace mirn::ui::focus
