/*
 * Measures, places and paints a hover tooltip. tooltip_box pads the text size into a box just
 * below the anchor, flips it above when it would pass the viewport's bottom, and clamps it to the
 * top and sides. draw_tooltip fills that box with the theme's text colour and draws the text over
 * it in the background colour.
 */
#include "ui/focus/tooltip_painter.hpp"

#include <algorithm>

namespace mirn::ui::focus {

mirn::toolkit::Rect tooltip_box(const mirn::toolkit::TooltipHit& hit, mirn::toolkit::Size text,
                                mirn::toolkit::Size viewport) {
    const double width = text.width + 2 * kTooltipPadding;
    const double height = text.height + 2 * kTooltipPadding;
    double y = hit.rect.y1 + kTooltipGap;
    // For example, an anchor with y1 = 580, 14-pixel text and a 600-pixel viewport gives a 26-high
    // box ending at 612, so it moves above, to y0 - 32.
    if (y + height > viewport.height) y = hit.rect.y0 - kTooltipGap - height;
    y = std::max(0.0, y);
    double x = hit.rect.x0;
    x = std::max(0.0, std::min(x, viewport.width - width));
    return {x, y, x + width, y + height};
}

void draw_tooltip(draw::CairoCanvas& canvas, const render::FrameContext& frame,
                  const mirn::toolkit::TooltipHit& hit, mirn::toolkit::Size viewport) {
    const theme::Theme& theme = frame.mirn_theme();
    const text::TextStyle style{kTooltipTextSize * theme.text_scale};
    const text::TextMetrics m = frame.text().measure(hit.text, style);
    const mirn::toolkit::Rect box = tooltip_box(hit, {m.width, m.height}, viewport);
    const draw::Rect r{box.x0, box.y0, box.x1, box.y1};
    canvas.fill_rounded_rect(r, theme.corner_radius / 2.0, theme.colors.text);
    frame.text().draw(canvas, hit.text, {r.x0 + kTooltipPadding, r.y0 + kTooltipPadding}, style,
                      theme.colors.background);
}

}  // namespace mirn::ui::focus
