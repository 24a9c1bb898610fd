/*
 * Paints the two decorations the controls share, taking colours and corner radius from the frame's
 * theme. `focus_ring` strokes a ring just outside a box, and `field_box` fills a box, tints it on
 * hover and outlines it, more strongly when focused.
 */
#include "ui/controls/paint.hpp"

namespace mirn::ui::controls::paint {

void focus_ring(draw::CairoCanvas& canvas, const render::FrameContext& frame, const draw::Rect& box,
                double radius) {
    // The stroke's centre line sits the gap plus half the width outside the box, so its inner edge
    // clears the box by the gap. With 2 and 2, `out` is 3 and the ring covers 2 to 4 outside. The
    // radius grows by the same 3 so the corners stay concentric.
    const double out = kFocusRingGap + kFocusRingWidth / 2.0;
    canvas.stroke_rounded_rect(box.inset(-out, -out), radius + out, kFocusRingWidth,
                               frame.mirn_theme().colors.focus_ring);
}

void field_box(draw::CairoCanvas& canvas, const render::FrameContext& frame, const draw::Rect& box,
               bool focused, bool hovered) {
    const theme::Theme& theme = frame.mirn_theme();
    const double radius = theme.corner_radius;
    canvas.fill_rounded_rect(box, radius, theme.colors.background);
    // The hover tint is filled over the background, not in place of it.
    if (hovered) canvas.fill_rounded_rect(box, radius, theme.colors.hover);
    const draw::Color outline = focused ? theme.colors.accent : theme.colors.card_border;
    canvas.stroke_rounded_rect(box.inset(0.5, 0.5), radius, focused ? 2.0 : 1.0, outline);
}

}  // namespace mirn::ui::controls::paint
