/*
 * Draws icons onto a 64-by-64 white surface and counts the non-white pixels inside and outside the
 * box they were given. Each listed code must be known, and at two box sizes it must put more than
 * 15 inked pixels in the box and none outside it. An unknown code still draws a placeholder, while
 * kNone draws nothing at all.
 */
#include "ui/icons/icon.hpp"

#include <gtest/gtest.h>

#include "ui/draw/image_surface.hpp"

namespace mirn::ui::icons {
namespace {

struct Ink {
    int inside = 0;
    int outside = 0;
};

Ink draw_icon(std::uint8_t code, draw::Rect box, double stroke) {
    draw::ImageSurface surface(64, 64);
    surface.clear(draw::Color::rgb(0xFFFFFF));
    draw::CairoCanvas canvas(surface.context());
    Icon{code}.draw(canvas, box, draw::Color::rgb(0x000000), stroke);
    Ink ink;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (surface.pixel(x, y) == 0xFFFFFFFF) continue;
            // The box is widened by one pixel on each side, so antialiased edges that fall just
            // past it still count as inside.
            const bool in = x >= box.x0 - 1 && x < box.x1 + 1 && y >= box.y0 - 1 && y < box.y1 + 1;
            (in ? ink.inside : ink.outside)++;
        }
    }
    return ink;
}

TEST(Icon, EverySectionCodeHasAGlyphInsideItsBox) {
    const std::uint8_t codes[] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                  11, 56, 66, 67, 70, 71, 73, 76, 85, 89};
    for (std::uint8_t code : codes) {
        SCOPED_TRACE(static_cast<int>(code));
        EXPECT_TRUE(Icon::known(code));
        for (const auto& [box, stroke] : {std::pair{draw::Rect{5, 7, 23, 25}, 1.5},
                                          std::pair{draw::Rect{10, 10, 44, 44}, 1.5}}) {
            const Ink ink = draw_icon(code, box, stroke);
            EXPECT_GT(ink.inside, 15);
            EXPECT_EQ(ink.outside, 0);
        }
    }
}

TEST(Icon, UnknownCodeDrawsAPlaceholderAndNoneDrawsNothing) {
    EXPECT_FALSE(Icon::known(200));
    EXPECT_GT(draw_icon(200, {5, 5, 23, 23}, 1.5).inside, 0);
    EXPECT_EQ(draw_icon(Icon::kNone, {5, 5, 23, 23}, 1.5).inside, 0);
}

}  // namespace
}  // namespace mirn::ui::icons
