/*
 * Records an outline as a list of segments; each builder appends one and returns the path so calls
 * chain, and rounded_rect and polyline build common shapes from those builders.
 */
#include "ui/draw/path.hpp"

#include <algorithm>
#include <numbers>

namespace mirn::ui::draw {

Path& Path::move_to(Point p) {
    segments_.push_back({Verb::move, p});
    return *this;
}

Path& Path::line_to(Point p) {
    segments_.push_back({Verb::line, p});
    return *this;
}

Path& Path::arc(Point centre, double radius, double angle0, double angle1) {
    segments_.push_back({Verb::arc, centre, radius, angle0, angle1});
    return *this;
}

Path& Path::close() {
    segments_.push_back({Verb::close, {}});
    return *this;
}

Path Path::rounded_rect(Rect r, double radius) {
    constexpr double kPi = std::numbers::pi;
    // The radius is held to half the shorter side: 40 by 20 with radius 15 uses 10, so opposite
    // corners meet but do not overlap.
    const double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2.0);
    Path path;
    if (rad <= 0.0) {
        return path.move_to({r.x0, r.y0})
            .line_to({r.x1, r.y0})
            .line_to({r.x1, r.y1})
            .line_to({r.x0, r.y1})
            .close();
    }
    // Corners go clockwise from the top right, each quarter turn starting at the angle where the
    // one before ended.
    path.arc({r.x1 - rad, r.y0 + rad}, rad, -kPi / 2.0, 0.0);
    path.arc({r.x1 - rad, r.y1 - rad}, rad, 0.0, kPi / 2.0);
    path.arc({r.x0 + rad, r.y1 - rad}, rad, kPi / 2.0, kPi);
    path.arc({r.x0 + rad, r.y0 + rad}, rad, kPi, 3.0 * kPi / 2.0);
    return path.close();
}

Path Path::polyline(const std::vector<Point>& points, bool closed) {
    Path path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            path.move_to(points[i]);
        } else {
            path.line_to(points[i]);
        }
    }
    // An empty point list gives an empty path rather than a lone close.
    if (closed && !points.empty()) path.close();
    return path;
}

}  // namespace mirn::ui::draw
