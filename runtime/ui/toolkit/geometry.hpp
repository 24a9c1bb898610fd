#pragma once

namespace mirn::toolkit {

// Logical window units throughout.
struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Left, top, right, bottom. All zero until a layout pass assigns one.
struct Rect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A 2D affine transform: x' = xx * x + xy * y + x0, y' = yx * x + yy * y + y0.
struct Transform {
    double xx = 1.0;
    double yx = 0.0;
    double xy = 0.0;
    double yy = 1.0;
    double x0 = 0.0;
    double y0 = 0.0;

    Point apply(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
    friend bool operator==(const Transform&, const Transform&) = default;
};

// The pointer hit test: the left and top edges belong to the rectangle, the right and bottom
// edges do not, and a NaN coordinate is outside.
bool contains(const Rect& rect, Point point);

// The part of `rect` inside `visible`. A NaN operand of a max or min yields the other operand;
// a negative width or height is clamped to zero.
Rect visible_part(const Rect& rect, const Rect& visible);

// Whether a widget with layout rectangle `rect` is culled against `visible`: the visible part
// has area exactly 0.0. Rectangles that only touch along an edge are culled; a NaN area is not.
bool is_culled(const Rect& rect, const Rect& visible);

}  // namespace mirn::toolkit
