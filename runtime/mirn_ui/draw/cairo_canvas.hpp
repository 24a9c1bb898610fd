#pragma once

#include <span>
#include <vector>

#include "mirn_ui/draw/color.hpp"
#include "mirn_ui/draw/geometry.hpp"
#include "mirn_ui/draw/path.hpp"
#include "toolkit-bindings/drawing.hpp"

using cairo_t = struct _cairo;

namespace mirn::ui::draw {

// Vector drawing onto a Cairo context in logical units; the context's own transform carries the
// window's scale factor. Strokes use butt caps, miter joins and a miter limit of 4.
// UI thread only.
class CairoCanvas final : public toolkit::Canvas {
  public:
    explicit CairoCanvas(cairo_t* cr);
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    void fill_rect(Rect r, Color color);
    void stroke_rect(Rect r, double width, Color color);
    void fill_rounded_rect(Rect r, double radius, Color color);
    void stroke_rounded_rect(Rect r, double radius, double width, Color color);
    void fill_circle(Point centre, double radius, Color color);
    void stroke_circle(Point centre, double radius, double width, Color color);
    void stroke_polyline(std::span<const Point> points, double width, Color color,
                         bool round_joins = false);
    void fill_path(const Path& path, Color color);
    void stroke_path(const Path& path, double width, Color color);

    // The contract's drawing operations, for widgets outside the engine.
    void save() override { push(); }
    void restore() override { pop(); }
    void translate(double dx, double dy) override;
    void transform(const toolkit::Transform& t) override;
    void clip(const toolkit::Rect& r) override { clip(Rect{r.x0, r.y0, r.x1, r.y1}); }
    void fill_rect(const toolkit::Rect& r, toolkit::Color c) override;
    void fill_rounded_rect(const toolkit::Rect& r, double radius, toolkit::Color c) override;
    void stroke_rounded_rect(const toolkit::Rect& r, double radius, double width,
                             toolkit::Color c) override;
    void line(toolkit::Point from, toolkit::Point to, double width, toolkit::Color c) override;

    // Balanced state changes: every push_* is undone by the matching pop().
    void push();
    void pop();
    void clip(Rect r);
    void scale_about(Point centre, double factor);
    // Everything drawn until pop_alpha() is composited at this opacity.
    void push_alpha(double alpha);
    void pop_alpha();

    // The clip of the current state in logical units.
    Rect clip_extents() const;
    cairo_t* native() const { return cr_; }

  private:
    void set_source(Color color);
    void add_path(const Path& path);
    void stroke(double width, Color color);

    cairo_t* cr_;
    std::vector<double> alphas_;
};

// The Cairo canvas behind a contract canvas, or null when the engine did not make it.
inline CairoCanvas* cairo_of(toolkit::Canvas& canvas) {
    return dynamic_cast<CairoCanvas*>(&canvas);
}

}  // namespace mirn::ui::draw
