/*
 * Implements the Sparkline leaf: build_layout asks for a fixed-size box capped at the parent's
 * width, apply_layout keeps the placed rectangle, and draw maps each value to a point across that
 * rectangle. The area under the line is filled with a faint tint of the colour, then the line is
 * stroked over it.
 */
#include "ui/widget/chart.hpp"

#include <algorithm>
#include <cmath>

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {

Sparkline::Sparkline(std::vector<double> values, draw::Color color, double maximum, double width,
                     double height)
    : values_(std::move(values)),
      color_(color),
      maximum_(maximum),
      width_(width),
      height_(height) {}

mirn::toolkit::LayoutNode Sparkline::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    // The box is width_ by height_, may shrink, and never grows wider than its parent.
    layout::Style s;
    s.width = layout::Dimension::points(width_);
    s.height = layout::Dimension::points(height_);
    s.shrink = 1.0;
    s.max_width = layout::Dimension::percent(100);
    s.align_self = layout::Align::start;
    node_ = session->add_node(s);
    session->register_widget(node_, *this);
    return node_;
}

void Sparkline::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                             mirn::toolkit::Point origin) {
    if (const layout::Session* session = layout::Session::find(layout)) {
        rect_ = session->place(node_, origin);
    }
}

void Sparkline::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext&) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    if (cairo == nullptr || values_.empty()) return;
    const draw::Rect box = to_draw(rect_);
    const double line = 1.5;
    // Keep the stroke inside the box at both extremes.
    const double top = box.y0 + line;
    const double bottom = box.y1 - line;
    // A maximum of zero or below is treated as 1 so the division stays defined.
    const double maximum = maximum_ > 0.0 ? maximum_ : 1.0;
    std::vector<draw::Point> points;
    points.reserve(values_.size());
    // Example: 5 values in a 320-wide box sit 320 / 4 = 80 apart; a single value has step 0.
    const double step = values_.size() > 1 ? box.width() / double(values_.size() - 1) : 0.0;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        // Non-finite values plot at the bottom, and others are clamped to 0–1 of the maximum: with
        // maximum 100 a value of 50 sits halfway between bottom and top, and 150 sits at top.
        const double v =
            std::isfinite(values_[i]) ? std::clamp(values_[i] / maximum, 0.0, 1.0) : 0.0;
        points.push_back({box.x0 + step * double(i), bottom - (bottom - top) * v});
    }
    // A lone point is repeated at the right edge so it draws as a flat line across the box.
    if (points.size() == 1) points.push_back({box.x1, points.front().y});
    // The filled area follows the line, then drops to the box's bottom at the last and first x to
    // close.
    std::vector<draw::Point> area = points;
    area.push_back({points.back().x, box.y1});
    area.push_back({points.front().x, box.y1});
    // The fill uses 18% of the colour's own alpha, so a half-transparent colour fills at 9%.
    cairo->fill_path(draw::Path::polyline(area, true), color_.with_alpha(0.18F * color_.a));
    cairo->stroke_polyline(points, line, color_, true);
}

// Counts as dirty until a nonzero rectangle has been placed.
bool Sparkline::is_layout_dirty() const { return never_laid_out(rect_); }

}  // namespace mirn::ui::widget
