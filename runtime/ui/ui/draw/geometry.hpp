/*
 * Points and axis-aligned rectangles stored by their edges, with size and centre worked out from
 * the edges when asked.
 */
#pragma once

namespace mirn::ui::draw {

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

// Left, top, right, bottom in logical window units.
struct Rect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    static constexpr Rect from_size(double x, double y, double width, double height) {
        return {x, y, x + width, y + height};
    }
    constexpr double width() const { return x1 - x0; }
    constexpr double height() const { return y1 - y0; }
    constexpr Point centre() const { return {(x0 + x1) / 2.0, (y0 + y1) / 2.0}; }
    // Positive amounts shrink both sides: a 100-wide rect inset by 10 is 80 wide. More than half
    // the size leaves x1 below x0, and width() then goes negative.
    constexpr Rect inset(double dx, double dy) const {
        return {x0 + dx, y0 + dy, x1 - dx, y1 - dy};
    }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace mirn::ui::draw
