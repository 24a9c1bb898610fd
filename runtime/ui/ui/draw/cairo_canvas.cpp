/*
 * Draws shapes on a borrowed cairo_t. Each fill or stroke clears the current path, builds its
 * shape, sets the colour as the source and fills or strokes. The toolkit-typed overloads convert
 * rects and colours and forward to the draw-typed ones. push and pop map to cairo save and
 * restore. push_alpha and pop_alpha wrap a group in its own save and restore and must be called in
 * matched, nested pairs, with alphas_ holding each group's opacity.
 */
#include "ui/draw/cairo_canvas.hpp"

#include <cairo.h>

#include <numbers>

namespace mirn::ui::draw {
namespace {
constexpr double kMiterLimit = 4.0;
}

// Miter joins limited to 4 and butt caps are the defaults every stroke starts from.
CairoCanvas::CairoCanvas(cairo_t* cr) : cr_(cr) {
    cairo_set_miter_limit(cr_, kMiterLimit);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
}

void CairoCanvas::set_source(Color c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

void CairoCanvas::stroke(double width, Color color) {
    set_source(color);
    cairo_set_line_width(cr_, width);
    cairo_set_miter_limit(cr_, kMiterLimit);
    cairo_stroke(cr_);
}

void CairoCanvas::add_path(const Path& path) {
    // Starting a new path keeps earlier path segments from joining this shape.
    cairo_new_path(cr_);
    for (const Path::Segment& s : path.segments()) {
        switch (s.verb) {
            case Path::Verb::move:
                cairo_move_to(cr_, s.point.x, s.point.y);
                break;
            case Path::Verb::line:
                cairo_line_to(cr_, s.point.x, s.point.y);
                break;
            case Path::Verb::arc:
                // Cairo adds a straight line from the current point to the arc's start when one
                // exists, so arcs join the segments before them.
                cairo_arc(cr_, s.point.x, s.point.y, s.radius, s.angle0, s.angle1);
                break;
            case Path::Verb::close:
                cairo_close_path(cr_);
                break;
        }
    }
}

void CairoCanvas::fill_rect(Rect r, Color color) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x0, r.y0, r.width(), r.height());
    set_source(color);
    cairo_fill(cr_);
}

void CairoCanvas::stroke_rect(Rect r, double width, Color color) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x0, r.y0, r.width(), r.height());
    stroke(width, color);
}

void CairoCanvas::fill_rounded_rect(Rect r, double radius, Color color) {
    fill_path(Path::rounded_rect(r, radius), color);
}

void CairoCanvas::stroke_rounded_rect(Rect r, double radius, double width, Color color) {
    stroke_path(Path::rounded_rect(r, radius), width, color);
}

void CairoCanvas::fill_circle(Point centre, double radius, Color color) {
    cairo_new_path(cr_);
    // A new path first, so the circle gets no connecting line from an earlier point.
    cairo_arc(cr_, centre.x, centre.y, radius, 0.0, 2.0 * std::numbers::pi);
    set_source(color);
    cairo_fill(cr_);
}

void CairoCanvas::stroke_circle(Point centre, double radius, double width, Color color) {
    cairo_new_path(cr_);
    cairo_arc(cr_, centre.x, centre.y, radius, 0.0, 2.0 * std::numbers::pi);
    stroke(width, color);
}

void CairoCanvas::stroke_polyline(std::span<const Point> points, double width, Color color,
                                  bool round_joins) {
    // With fewer than two points there is no segment, so nothing is drawn.
    if (points.size() < 2) return;
    cairo_new_path(cr_);
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
    if (round_joins) {
        // save and restore scope the round joins and caps to this stroke only; the stroke has
        // already consumed the path.
        cairo_save(cr_);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        stroke(width, color);
        cairo_restore(cr_);
    } else {
        stroke(width, color);
    }
}

void CairoCanvas::fill_path(const Path& path, Color color) {
    add_path(path);
    set_source(color);
    cairo_fill(cr_);
}

void CairoCanvas::stroke_path(const Path& path, double width, Color color) {
    add_path(path);
    stroke(width, color);
}

void CairoCanvas::transform(const mirn::toolkit::Transform& t) {
    cairo_matrix_t m;
    // cairo_matrix_init takes xx, yx, xy, yy, x0, y0 in that order, so the fields are passed in
    // Cairo's own order.
    cairo_matrix_init(&m, t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
    cairo_transform(cr_, &m);
}

void CairoCanvas::fill_rect(const mirn::toolkit::Rect& r, mirn::toolkit::Color c) {
    fill_rect(Rect{r.x0, r.y0, r.x1, r.y1}, Color::from(c));
}

void CairoCanvas::fill_rounded_rect(const mirn::toolkit::Rect& r, double radius,
                                    mirn::toolkit::Color c) {
    fill_rounded_rect(Rect{r.x0, r.y0, r.x1, r.y1}, radius, Color::from(c));
}

void CairoCanvas::stroke_rounded_rect(const mirn::toolkit::Rect& r, double radius, double width,
                                      mirn::toolkit::Color c) {
    stroke_rounded_rect(Rect{r.x0, r.y0, r.x1, r.y1}, radius, width, Color::from(c));
}

void CairoCanvas::line(mirn::toolkit::Point from, mirn::toolkit::Point to, double width,
                       mirn::toolkit::Color c) {
    const Point points[] = {{from.x, from.y}, {to.x, to.y}};
    // A single segment drawn with the default miter joins and butt caps.
    stroke_polyline(points, width, Color::from(c));
}

void CairoCanvas::push() { cairo_save(cr_); }

void CairoCanvas::pop() { cairo_restore(cr_); }

void CairoCanvas::clip(Rect r) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x0, r.y0, r.width(), r.height());
    cairo_clip(cr_);
}

void CairoCanvas::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }

void CairoCanvas::scale_about(Point centre, double factor) {
    // Translating to the centre, scaling, then translating back keeps the centre fixed: with
    // centre (10,10) and factor 2, (15,10) maps to (20,10).
    cairo_translate(cr_, centre.x, centre.y);
    cairo_scale(cr_, factor, factor);
    cairo_translate(cr_, -centre.x, -centre.y);
}

void CairoCanvas::push_alpha(double alpha, Rect area) {
    // Cairo sizes a group to the clip, so clipping first keeps the group as small as the control.
    constexpr double kEdge = 2.0;
    // Saving before the clip lets pop_alpha's restore remove both the clip and the group state.
    cairo_save(cr_);
    clip(area.inset(-kEdge, -kEdge));
    cairo_push_group(cr_);
    alphas_.push_back(alpha);
}

void CairoCanvas::pop_alpha() {
    // On an empty stack the alpha is 1, but a Cairo group is still popped, so calls must stay
    // balanced.
    const double alpha = alphas_.empty() ? 1.0 : alphas_.back();
    if (!alphas_.empty()) alphas_.pop_back();
    // The group becomes the source and is painted under the clip at the stored alpha; restore then
    // drops that clip.
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

Rect CairoCanvas::clip_extents() const {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Extents are in the current user space, so they reflect any translate, scale or transform in
    // effect.
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return {x0, y0, x1, y1};
}

}  // namespace mirn::ui::draw
