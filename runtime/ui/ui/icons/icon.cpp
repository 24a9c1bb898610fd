/*
 * Draws the toolkit's icons by code onto a Cairo canvas. Icon::draw takes the largest square
 * centred in the box and maps a 24-unit grid onto it. It then hands a Pen to a glyph function,
 * which draws in grid units. glyph_for picks that function from a fixed table of code and function
 * pairs, and a code with no entry gets the placeholder. The Pen's stroke width is divided by the
 * scale, so lines come out at the requested width on the canvas.
 */
#include "ui/icons/icon.hpp"

#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

namespace mirn::ui::icons {
namespace {

using draw::Color;
using draw::Path;
using draw::Point;
using draw::Rect;

// The side of the square each glyph is drawn on; draw scales it to the shorter side of the box.
constexpr double kGrid = 24.0;
constexpr double kPi = std::numbers::pi;

// Path::arc takes radians, while the glyphs write angles in degrees, so 90 becomes pi/2.
double rad(double degrees) { return degrees * kPi / 180.0; }

// Draws in grid units; the canvas already maps the grid onto the box.
struct Pen {
    // A Pen lives only inside Icon::draw, while the grid transform it relies on is pushed.
    draw::CairoCanvas& canvas;
    Color color;
    double width;  // in grid units

    void lines(std::vector<Point> points, bool closed = false) const {
        canvas.stroke_path(Path::polyline(points, closed), width, color);
    }
    void box(Rect r, double radius) const { canvas.stroke_rounded_rect(r, radius, width, color); }
    void circle(Point c, double r) const { canvas.stroke_circle(c, r, width, color); }
    void dot(Point c, double r) const { canvas.fill_circle(c, r, color); }
    void arc(Point c, double r, double from, double to) const {
        Path p;
        p.arc(c, r, rad(from), rad(to));
        canvas.stroke_path(p, width, color);
    }
};

void apps(const Pen& p) {
    p.box({4, 4, 10.5, 10.5}, 1.5);
    p.box({13.5, 4, 20, 10.5}, 1.5);
    p.box({4, 13.5, 10.5, 20}, 1.5);
    p.box({13.5, 13.5, 20, 20}, 1.5);
}

void keyboard(const Pen& p) {
    p.box({3, 7, 21, 17}, 2);
    for (double x : {7.0, 10.0, 13.0, 16.0}) p.dot({x, 10.5}, 0.9);
    p.lines({{8, 14}, {16, 14}});
}

void shortcut(const Pen& p) {
    p.box({4, 4, 20, 20}, 3);
    p.box({8, 8, 16, 16}, 1.5);
}

void user(const Pen& p) {
    p.circle({12, 8.5}, 3.5);
    p.arc({12, 21}, 7, 200, 340);
}

void printer(const Pen& p) {
    p.lines({{7, 9}, {7, 4}, {17, 4}, {17, 9}});
    p.box({4, 9, 20, 16.5}, 1.5);
    p.lines({{7, 14}, {7, 20}, {17, 20}, {17, 14}}, true);
}

void globe(const Pen& p) {
    p.circle({12, 12}, 9);
    p.lines({{3, 12}, {21, 12}});
    p.lines({{12, 3}, {9, 7.5}, {8.5, 12}, {9, 16.5}, {12, 21}});
    p.lines({{12, 3}, {15, 7.5}, {15.5, 12}, {15, 16.5}, {12, 21}});
}

void wifi(const Pen& p) {
    p.arc({12, 19}, 14, 225, 315);
    p.arc({12, 19}, 9.5, 225, 315);
    p.arc({12, 19}, 5, 225, 315);
    p.dot({12, 19}, 1.4);
}

void bluetooth(const Pen& p) {
    p.lines({{7, 7.5}, {17, 16}, {12, 20.5}, {12, 3.5}, {17, 8}, {7, 16.5}});
}

void display(const Pen& p) {
    p.box({3, 4, 21, 16}, 1.5);
    p.lines({{12, 16}, {12, 20}});
    p.lines({{8, 20}, {16, 20}});
}

void battery(const Pen& p) {
    p.box({3, 8, 19, 16}, 2);
    p.lines({{21, 10.5}, {21, 13.5}});
    // The charge level is a filled bar, so it goes to the canvas directly and takes no stroke
    // width.
    p.canvas.fill_rect({5.5, 10.5, 12, 13.5}, p.color);
}

void shield(const Pen& p) {
    p.lines(
        {{12, 3}, {19.5, 6}, {19.5, 11.5}, {16, 17.5}, {12, 21}, {8, 17.5}, {4.5, 11.5}, {4.5, 6}},
        true);
    p.lines({{9, 12}, {11.2, 14.2}, {15.5, 9.5}});
}

void storage(const Pen& p) {
    p.box({3, 6, 21, 18}, 2);
    p.lines({{3, 13}, {21, 13}});
    p.dot({17.5, 15.5}, 1);
}

void contrast(const Pen& p) {
    p.circle({12, 12}, 8.5);
    Path half;
    // The arc from -90 to 90 degrees ends at opposite points, so closing it draws the diameter and
    // the fill covers one half of the outlined disc.
    half.arc({12, 12}, 8.5, rad(-90), rad(90)).close();
    p.canvas.fill_path(half, p.color);
}

void accessibility(const Pen& p) {
    p.dot({12, 5}, 1.8);
    p.lines({{5, 9}, {12, 10}, {19, 9}});
    p.lines({{12, 10}, {12, 14.5}});
    p.lines({{8.5, 20.5}, {12, 14.5}, {15.5, 20.5}});
}

void info(const Pen& p) {
    p.circle({12, 12}, 9);
    p.dot({12, 8}, 1.2);
    p.lines({{12, 11}, {12, 17}});
}

void sync(const Pen& p) {
    p.arc({12, 12}, 7, 200, 340);
    p.lines({{16.5, 4.5}, {18.6, 9.6}, {13.5, 10}});
    p.arc({12, 12}, 7, 20, 160);
    p.lines({{7.5, 19.5}, {5.4, 14.4}, {10.5, 14}});
}

void bell(const Pen& p) {
    Path body;
    // Pen has no method for a free path, so the body is built here and stroked with the pen's
    // width and colour.
    body.move_to({5, 17})
        .line_to({6.5, 15})
        .line_to({6.5, 10.5})
        .arc({12, 10.5}, 5.5, kPi, 2 * kPi)
        .line_to({17.5, 15})
        .line_to({19, 17})
        .close();
    p.canvas.stroke_path(body, p.width, p.color);
    p.arc({12, 18.5}, 2, 0, 180);
}

void download(const Pen& p) {
    p.lines({{12, 4}, {12, 15}});
    p.lines({{7.5, 10.5}, {12, 15}, {16.5, 10.5}});
    p.lines({{4, 15}, {4, 20}, {20, 20}, {20, 15}});
}

void clock(const Pen& p) {
    p.circle({12, 12}, 9);
    p.lines({{12, 7}, {12, 12}, {15.5, 14}});
}

void speaker(const Pen& p) {
    p.lines({{4, 9.5}, {7.5, 9.5}, {12, 5.5}, {12, 18.5}, {7.5, 14.5}, {4, 14.5}}, true);
    p.arc({12, 12}, 4, -45, 45);
    p.arc({12, 12}, 7.5, -50, 50);
}

// Wi-Fi signal: the dot and one arc per level; the missing arcs are left out, so a weak
// network reads at a glance.
void signal_arcs(const Pen& p, int level) {
    // The dot is drawn at every level, so level 0 still shows something; level 2, for example,
    // adds the arcs of radius 5 and 9.5, the two inner arcs of wifi.
    p.dot({12, 19}, 1.4);
    if (level >= 1) p.arc({12, 19}, 5, 225, 315);
    if (level >= 2) p.arc({12, 19}, 9.5, 225, 315);
    if (level >= 3) p.arc({12, 19}, 14, 225, 315);
}
void signal_0(const Pen& p) { signal_arcs(p, 0); }
void signal_1(const Pen& p) { signal_arcs(p, 1); }
void signal_2(const Pen& p) { signal_arcs(p, 2); }
void signal_3(const Pen& p) { signal_arcs(p, 3); }

// A signal of no known strength: the full arcs, struck through.
void signal_unknown(const Pen& p) {
    // Level 3 gives all three arcs, then a diagonal from (4, 4) to (20, 20) crosses them.
    signal_arcs(p, 3);
    p.lines({{4, 4}, {20, 20}});
}

void lock_closed(const Pen& p) {
    p.box({6, 11, 18, 20}, 1.5);
    p.arc({12, 11}, 4, 180, 360);
    p.lines({{8, 11}, {8, 10.5}});
    p.lines({{16, 11}, {16, 10.5}});
}

// The shackle lifted clear of the body.
void lock_open(const Pen& p) {
    p.box({6, 11, 18, 20}, 1.5);
    // The arc centre moves up from 11 to 5, and only the leg at x 16 comes down to the body.
    p.arc({12, 5}, 4, 180, 360);
    p.lines({{16, 5}, {16, 11}});
}

// Drawn by Icon::draw for any code that glyph_for does not find.
void placeholder(const Pen& p) {
    p.box({5, 5, 19, 19}, 3);
    p.dot({12, 12}, 1.5);
}

using Glyph = void (*)(const Pen&);

struct Entry {
    std::uint8_t code;
    Glyph glyph;
};

// Codes shared with the section catalogue and the pages' header cards.
constexpr std::array kGlyphs = {
    Entry{0, apps},
    Entry{2, keyboard},
    Entry{3, shortcut},
    Entry{4, user},
    Entry{5, printer},
    Entry{6, globe},
    Entry{7, wifi},
    Entry{8, bluetooth},
    Entry{9, display},
    Entry{10, battery},
    Entry{11, shield},
    Entry{56, storage},
    Entry{66, contrast},
    Entry{67, accessibility},
    Entry{70, info},
    Entry{71, sync},
    Entry{73, bell},
    Entry{76, download},
    Entry{85, clock},
    Entry{89, speaker},
    Entry{glyph::kWifiSignal0, signal_0},
    Entry{glyph::kWifiSignal1, signal_1},
    Entry{glyph::kWifiSignal2, signal_2},
    Entry{glyph::kWifiSignal3, signal_3},
    Entry{glyph::kWifiSignalUnknown, signal_unknown},
    Entry{glyph::kSecured, lock_closed},
    Entry{glyph::kOpen, lock_open},
};

// Linear scan of the table: the first entry with a matching code wins, and nullptr means no entry,
// as for kNone, which no entry uses.
Glyph glyph_for(std::uint8_t code) {
    for (const Entry& e : kGlyphs) {
        if (e.code == code) return e.glyph;
    }
    return nullptr;
}

}  // namespace

// kNone has no entry, so it counts as unknown here, even though draw skips it rather than drawing
// the placeholder.
bool Icon::known(std::uint8_t code) { return glyph_for(code) != nullptr; }

void Icon::draw(draw::CairoCanvas& canvas, Rect box, Color color, double stroke) const {
    if (code == kNone) return;
    const double side = std::min(box.width(), box.height());
    // Guards the division below: an empty or inverted box draws nothing instead of scaling by
    // zero.
    if (side <= 0.0) return;
    const double factor = side / kGrid;
    const Point centre = box.centre();
    canvas.push();
    // Moves the grid origin to the top-left of the centred square; for a box 36 wide and 48 tall
    // at the origin, side is 36, factor 1.5 and the offset (0, 6).
    canvas.translate(centre.x - side / 2.0, centre.y - side / 2.0);
    canvas.scale_about({0, 0}, factor);
    // Dividing by the scale keeps the drawn stroke at `stroke` canvas units: 1.5 at factor 1.5 is
    // 1.0 grid unit.
    const Pen pen{canvas, color, stroke / factor};
    Glyph glyph = glyph_for(code);
    (glyph != nullptr ? glyph : placeholder)(pen);
    canvas.pop();
}

}  // namespace mirn::ui::icons
