#pragma once

#include "mirn_ui/draw/cairo_canvas.hpp"
#include "mirn_ui/render/frame_context.hpp"
#include "toolkit-bindings/widget_values.hpp"

namespace mirn::ui::focus {

inline constexpr double kTooltipTextSize = 12.0;
inline constexpr double kTooltipPadding = 6.0;
inline constexpr double kTooltipGap = 6.0;

// Where a tooltip for `hit` shows: below its anchor, or above it when there is no room below,
// kept inside the window.
toolkit::Rect tooltip_box(const toolkit::TooltipHit& hit, toolkit::Size text,
                          toolkit::Size viewport);

// Draws the tooltip over everything else; the loop calls it last in a frame.
void draw_tooltip(draw::CairoCanvas& canvas, const render::FrameContext& frame,
                  const toolkit::TooltipHit& hit, toolkit::Size viewport);

}  // namespace mirn::ui::focus
