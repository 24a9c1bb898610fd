/*
 * Implements IconWidget: build_layout asks for a fixed square box, apply_layout keeps the placed
 * rectangle, and draw hands the code, that rectangle and the stroke width to icons::Icon, in the
 * theme's text colour.
 */
#include "ui/widget/icon.hpp"

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {

IconWidget::IconWidget(std::uint8_t code, double size, double stroke)
    : code_(code), size_(size), stroke_(stroke) {}

mirn::toolkit::LayoutNode IconWidget::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    layout::Style s;
    s.width = layout::Dimension::points(size_);
    s.height = layout::Dimension::points(size_);
    // A shrink of 0 keeps the square at size_ in a tight row, and it is centred across the row.
    s.shrink = 0.0;
    s.align_self = layout::Align::center;
    node_ = session->add_node(s);
    session->register_widget(node_, *this);
    return node_;
}

void IconWidget::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                              mirn::toolkit::Point origin) {
    if (const layout::Session* session = layout::Session::find(layout)) {
        rect_ = session->place(node_, origin);
    }
}

void IconWidget::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    // Draws nothing without a Cairo-backed canvas and a frame context, since the colour comes from
    // the frame's theme.
    if (cairo == nullptr || frame == nullptr) return;
    icons::Icon{code_}.draw(*cairo, to_draw(rect_), frame->mirn_theme().colors.text, stroke_);
}

// Counts as dirty until a nonzero rectangle has been placed.
bool IconWidget::is_layout_dirty() const { return never_laid_out(rect_); }

}  // namespace mirn::ui::widget
