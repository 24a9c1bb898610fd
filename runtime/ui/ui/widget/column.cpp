/*
 * Implements Column's background: an optional tinted rounded block behind the whole column and
 * optional one-pixel hairlines between neighbouring children.
 */
#include "ui/widget/column.hpp"

#include <cmath>

#include "ui/draw/cairo_canvas.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {

Column& Column::with_framed(bool framed) {
    framed_ = framed;
    return *this;
}

Column& Column::with_dividers(bool dividers) {
    dividers_ = dividers;
    return *this;
}

void Column::draw_background(mirn::toolkit::Canvas& canvas,
                             const mirn::toolkit::DrawContext& context) {
    // Returns before looking up the canvas when neither option is on.
    if (!framed_ && !dividers_) return;
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Theme& theme = frame->mirn_theme();
    const draw::Rect box = to_draw(get_rect());
    if (framed_) cairo->fill_rounded_rect(box, theme.corner_radius, theme.colors.hover);
    if (!dividers_) return;
    const auto& kids = owned();
    // One line per adjacent pair, so n children give n − 1 lines.
    for (std::size_t i = 1; i < kids.size(); ++i) {
        const mirn::toolkit::Rect above = kids[i - 1]->get_rect();
        const mirn::toolkit::Rect below = kids[i]->get_rect();
        // The line sits midway in the gap, rounded to a whole pixel and offset by 0.5 so the
        // one-wide stroke covers a single pixel row: above.y1 = 100 and below.y0 = 112 give y =
        // 106.5.
        const double y = std::round((above.y1 + below.y0) / 2.0) + 0.5;
        const draw::Point line[] = {{box.x0, y}, {box.x1, y}};
        cairo->stroke_polyline(line, 1.0, theme.colors.card_border);
    }
}

}  // namespace mirn::ui::widget
