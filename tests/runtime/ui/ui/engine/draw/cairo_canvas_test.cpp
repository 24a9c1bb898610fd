/*
 * Tests the Cairo-backed canvas by painting into a fresh 80-by-80 white image surface for each
 * table case and reading single pixels back. Each case names a paint routine and a surface scale,
 * and lists probe points with the pixel expected at each. Because every case gets its own surface,
 * no case can see another's drawing. Two more tests check that stroke settings survive a push/pop
 * pair, and that PNG writing reports a path it cannot write in its error text.
 */
#include "ui/draw/cairo_canvas.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include "ui/draw/image_surface.hpp"

namespace mirn::ui::draw {
namespace {

constexpr Color kRed = Color::rgb(0xFF0000);
constexpr Color kBlue = Color::rgb(0x0000FF);
constexpr std::uint32_t kOpaqueRed = 0xFFFF0000;
constexpr std::uint32_t kOpaqueBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// One painting scenario. Shape rectangles here are corner pairs x0, y0, x1, y1, as the probes
// show: {10, 10, 20, 20} colours pixel 19 but not pixel 20.
struct Case {
    const char* name;
    void (*paint)(CairoCanvas&);
    double scale;
    std::vector<std::pair<Point, std::uint32_t>> pixels;  // pixel centres probed
};

const Case kCases[] = {
    {"filled rectangle covers exactly its area",
     [](CairoCanvas& c) {
         c.fill_rect({10, 10, 20, 20}, kRed);
     },
     1.0,
     {{{10, 10}, kOpaqueRed}, {{19, 19}, kOpaqueRed}, {{20, 20}, kWhite}, {{9, 15}, kWhite}}},
    {"rounded corners leave the corner pixel clear",
     [](CairoCanvas& c) {
         // With a 12 radius the arc leaves pixel (0, 0) outside the shape, while (20, 0) lies on
         // the straight top edge and is filled.
         c.fill_rounded_rect({0, 0, 40, 40}, 12, kRed);
     },
     1.0,
     {{{0, 0}, kWhite}, {{20, 20}, kOpaqueRed}, {{20, 0}, kOpaqueRed}}},
    {"clip limits drawing and pop restores it",
     [](CairoCanvas& c) {
         c.push();
         c.clip(Rect{0, 0, 10, 10});
         c.fill_rect({0, 0, 40, 40}, kRed);
         c.pop();
         // Blue at (35, 35) shows that pop dropped the clip; had the clip stayed, this square
         // would have been cut away entirely.
         c.fill_rect({30, 30, 40, 40}, kBlue);
     },
     1.0,
     {{{5, 5}, kOpaqueRed}, {{15, 5}, kWhite}, {{35, 35}, kOpaqueBlue}}},
    {"translation moves later drawing",
     [](CairoCanvas& c) {
         c.push();
         // The 0..4 square lands on 20..24 across and 5..9 down, so (21, 6) is red and the origin
         // stays white.
         c.translate(20, 5);
         c.fill_rect({0, 0, 4, 4}, kRed);
         c.pop();
     },
     1.0,
     {{{21, 6}, kOpaqueRed}, {{1, 1}, kWhite}}},
    {"scaling about a centre keeps the centre fixed",
     [](CairoCanvas& c) {
         c.push();
         // Halving about (20, 20) maps 0..40 onto 10..30, so (11, 11) is inside while (8, 8) and
         // (31, 31) fall outside.
         c.scale_about({20, 20}, 0.5);
         c.fill_rect({0, 0, 40, 40}, kRed);
         c.pop();
     },
     1.0,
     {{{20, 20}, kOpaqueRed}, {{11, 11}, kOpaqueRed}, {{8, 8}, kWhite}, {{31, 31}, kWhite}}},
    {"alpha group composites at half strength",
     [](CairoCanvas& c) {
         // The two opaque fills make the group solid blue before it is composited. The result is
         // therefore blue over white at one half, with red and green near 0x7F, and not a darker
         // double coat.
         c.push_alpha(0.5, {0, 0, 10, 10});
         c.fill_rect({0, 0, 10, 10}, kBlue);
         c.fill_rect({0, 0, 10, 10}, kBlue);
         c.pop_alpha();
     },
     1.0,
     {{{5, 5}, 0xFF7F7FFF}}},
    {"an alpha group paints only around the area it was given",
     [](CairoCanvas& c) {
         // The blue fill spans the whole 60 square, yet it shows only within the group's area. The
         // red square drawn after pop_alpha shows that drawing is back at full strength.
         c.push_alpha(0.5, {10, 10, 20, 20});
         c.fill_rect({0, 0, 60, 60}, kBlue);
         c.pop_alpha();
         c.fill_rect({40, 0, 44, 4}, kRed);
     },
     1.0,
     {{{15, 15}, 0xFF7F7FFF}, {{11, 19}, 0xFF7F7FFF}, {{40, 40}, kWhite}, {{2, 2}, kWhite},
      {{41, 1}, kOpaqueRed}}},
    {"circle fills around its centre only",
     [](CairoCanvas& c) {
         // (11, 20) is 9 from the centre and is filled; (11, 11) is about 12.7 away and stays
         // white.
         c.fill_circle({20, 20}, 10, kRed);
     },
     1.0,
     {{{20, 20}, kOpaqueRed}, {{11, 20}, kOpaqueRed}, {{11, 11}, kWhite}}},
    {"logical units follow the surface scale",
     [](CairoCanvas& c) {
         // At scale 2 the same logical rectangle as in the first case covers device pixels 20 to
         // 39.
         c.fill_rect({10, 10, 20, 20}, kRed);
     },
     2.0,
     {{{20, 20}, kOpaqueRed}, {{39, 39}, kOpaqueRed}, {{19, 19}, kWhite}, {{40, 40}, kWhite}}},
    {"polyline stroke is centred on its points",
     [](CairoCanvas& c) {
         const Point pts[] = {{5, 10}, {35, 10}};
         // A width of 4 centred on y = 10 spans 8 to 12, so rows 8 and 11 are red and row 13 is
         // clear. (2, 10) lies more than half the width before the first point.
         c.stroke_polyline(pts, 4, kRed);
     },
     1.0,
     {{{20, 8}, kOpaqueRed}, {{20, 11}, kOpaqueRed}, {{20, 13}, kWhite}, {{2, 10}, kWhite}}},
};

TEST(CairoCanvas, DrawsShapesWithClipsAndTransforms) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ImageSurface surface(80, 80, c.scale);
        surface.clear(Color::rgb(0xFFFFFF));
        CairoCanvas canvas(surface.context());
        c.paint(canvas);
        for (const auto& [at, expected] : c.pixels) {
            const std::uint32_t got = surface.pixel(static_cast<int>(at.x), static_cast<int>(at.y));
            // Allow rounding in the last bit of each channel.
            for (int shift : {0, 8, 16, 24}) {
                const int g = static_cast<int>((got >> shift) & 0xFF);
                const int e = static_cast<int>((expected >> shift) & 0xFF);
                EXPECT_NEAR(g, e, 1)
                    << "pixel " << at.x << "," << at.y << std::hex << " got " << got;
            }
        }
    }
}

TEST(CairoCanvas, StrokesUseMiterLimitFourAndKeepItAcrossStates) {
    ImageSurface surface(10, 10);
    CairoCanvas canvas(surface.context());
    // Cairo's own default miter limit is 10, so reading 4 here, before any drawing, shows the
    // limit is in place once the canvas is built.
    EXPECT_DOUBLE_EQ(cairo_get_miter_limit(surface.context()), 4.0);
    canvas.push();
    canvas.stroke_rounded_rect({1, 1, 9, 9}, 2, 1, kRed);
    canvas.pop();
    EXPECT_DOUBLE_EQ(cairo_get_miter_limit(surface.context()), 4.0);
    EXPECT_EQ(cairo_get_line_join(surface.context()), CAIRO_LINE_JOIN_MITER);
}

TEST(ImageSurface, WritesPngAndReportsAnUnwritablePath) {
    ImageSurface surface(4, 4);
    const auto dir = std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(surface.write_png(dir / "tiny.png").has_value());
    // The directory does not exist, so writing fails, and the error has to name the path it could
    // not write.
    const auto failed = surface.write_png("/nonexistent-dir/x.png");
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().find("/nonexistent-dir/x.png"), std::string::npos);
}

}  // namespace
}  // namespace mirn::ui::draw
