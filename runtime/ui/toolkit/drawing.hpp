#pragma once

#include <optional>

#include "toolkit/geometry.hpp"

namespace mirn::toolkit {

struct Color {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
    friend bool operator==(const Color&, const Color&) = default;
};

// The engine's drawing target. Coordinates are logical units after the current transform;
// save and restore bracket transform and clip changes.
class Canvas {
  public:
    virtual ~Canvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void transform(const Transform& transform) = 0;
    virtual void clip(const Rect& rect) = 0;
    virtual void fill_rect(const Rect& rect, Color color) = 0;
    virtual void fill_rounded_rect(const Rect& rect, double radius, Color color) = 0;
    virtual void stroke_rounded_rect(const Rect& rect, double radius, double line_width,
                                     Color color) = 0;
    virtual void line(Point from, Point to, double line_width, Color color) = 0;
};

// The engine's theme. Widgets that override it answer their own through `theme_override`.
class Theme {
  public:
    virtual ~Theme() = default;
};

// Per-frame drawing state the engine hands to every `draw`.
class DrawContext {
  public:
    virtual ~DrawContext() = default;

    virtual const Theme& theme() const = 0;
    virtual double scale() const = 0;
};

// Where the frame is visible; a widget entirely outside it is not drawn.
struct PresenceContext {
    std::optional<Rect> visible;
};

}  // namespace mirn::toolkit
