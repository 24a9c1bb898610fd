#pragma once

#include <vector>

#include "ui/draw/geometry.hpp"

namespace mirn::ui::draw {

// A vector outline: moves, lines, circular arcs and closes, replayed onto a canvas.
class Path {
  public:
    enum class Verb { move, line, arc, close };
    struct Segment {
        Verb verb;
        Point point;  // end point, or the arc's centre
        double radius = 0.0;
        double angle0 = 0.0;
        double angle1 = 0.0;
    };

    Path& move_to(Point p);
    Path& line_to(Point p);
    // Clockwise arc (in window coordinates, y down) from angle0 to angle1, in radians.
    Path& arc(Point centre, double radius, double angle0, double angle1);
    Path& close();

    static Path rounded_rect(Rect r, double radius);
    static Path polyline(const std::vector<Point>& points, bool closed = false);

    const std::vector<Segment>& segments() const { return segments_; }
    bool empty() const { return segments_.empty(); }

  private:
    std::vector<Segment> segments_;
};

}  // namespace mirn::ui::draw
