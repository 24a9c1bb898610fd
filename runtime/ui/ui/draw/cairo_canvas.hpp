#pragma once

#include <span>
#include <vector>

#include "toolkit/drawing.hpp"
#include "ui/draw/color.hpp"
#include "ui/draw/geometry.hpp"
#include "ui/draw/path.hpp"

using cairo_t = struct _cairo;

namespace mirn::ui::draw {

// Vector drawing onto a Cairo context in logical units; the context's own transform carries the
// window's scale factor. Strokes use butt caps, miter joins and a miter limit of 4.
// UI thread only.
class CairoCanvas final : public mirn::toolkit::Canvas {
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
    void transform(const mirn::toolkit::Transform& t) override;
    void clip(const mirn::toolkit::Rect& r) override { clip(Rect{r.x0, r.y0, r.x1, r.y1}); }
    void fill_rect(const mirn::toolkit::Rect& r, mirn::toolkit::Color c) override;
    void fill_rounded_rect(const mirn::toolkit::Rect& r, double radius,
                           mirn::toolkit::Color c) override;
    void stroke_rounded_rect(const mirn::toolkit::Rect& r, double radius, double width,
                             mirn::toolkit::Color c) override;
    void line(mirn::toolkit::Point from, mirn::toolkit::Point to, double width,
              mirn::toolkit::Color c) override;

    // Balanced state changes: every push_* is undone by the matching pop().
    void push();
    void pop();
    void clip(Rect r);
    void scale_about(Point centre, double factor);
    // Everything drawn inside `area` until pop_alpha() is composited at this opacity. The
    // intermediate surface covers only `area` (with a small margin for antialiased edges), not
    // the whole window: a disabled switch costs a few kilobytes, not a copy of the page.
    void push_alpha(double alpha, Rect area);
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
inline CairoCanvas* cairo_of(mirn::toolkit::Canvas& canvas) {
    return dynamic_cast<CairoCanvas*>(&canvas);
}

}  // namespace mirn::ui::draw
