/*
 * Checks TextRenderer's measuring and drawing: line height is 1.25 times the size, widths scale
 * with the size, text wraps to a given width, empty text is one line, bold is wider, drawn ink
 * stays inside the measured box, and overlong text is measured as shortened. Each test makes its
 * own renderer and compares the TextMetrics that measure() returns, with or without a wrap width.
 */
#include "ui/text/text_renderer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/draw/image_surface.hpp"

namespace mirn::ui::text {
namespace {

constexpr const char* kSentence = "The quick brown fox jumps over the lazy dog again and again";

TEST(TextRenderer, LineHeightIsSizeTimesOneAndAQuarter) {
    TextRenderer renderer;
    struct Case {
        double size;
        std::optional<double> width;
        const char* text;
    };
    // Every case must give height = lines × size × 1.25: a sentence at 12 wrapped into n lines at
    // 120 wide is 15n high. The last case has no width, so only its newlines break it, into the
    // three lines checked below.
    const Case cases[] = {{13, std::nullopt, "Network"},
                          {12, 120.0, kSentence},
                          {20, 200.0, kSentence},
                          {13, std::nullopt, "one\ntwo\nthree"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextMetrics m = renderer.measure(c.text, {.size = c.size}, c.width);
        EXPECT_DOUBLE_EQ(m.height, m.lines * c.size * 1.25);
        EXPECT_DOUBLE_EQ(TextRenderer::line_height(c.size), c.size * 1.25);
    }
    EXPECT_EQ(renderer.measure("one\ntwo\nthree", {.size = 13}).lines, 3);
}

TEST(TextRenderer, SizesAreAbsoluteLogicalUnits) {
    TextRenderer renderer;
    const TextMetrics small = renderer.measure("Settings", {.size = 13});
    const TextMetrics large = renderer.measure("Settings", {.size = 26});
    // Unhinted metrics scale linearly with the size.
    EXPECT_NEAR(large.width, 2 * small.width, 0.5);
    // DejaVu Sans is about 0.6 em a character on average: 8 characters at 13 are ~55 units.
    EXPECT_GT(small.width, 40.0);
    EXPECT_LT(small.width, 70.0);
}

TEST(TextRenderer, WrapsAgainstTheWidth) {
    TextRenderer renderer;
    const TextMetrics one_line = renderer.measure(kSentence, {.size = 13});
    EXPECT_EQ(one_line.lines, 1);
    for (double width : {300.0, 150.0, 80.0}) {
        SCOPED_TRACE(width);
        const TextMetrics wrapped = renderer.measure(kSentence, {.size = 13}, width);
        EXPECT_GT(wrapped.lines, 1);
        EXPECT_LE(wrapped.width, width);
        // A lower bound on the lines: each wrapped line is at most `width` wide, so a sentence W
        // wide on one line needs at least floor(W / width) lines.
        EXPECT_GE(wrapped.lines, static_cast<int>(one_line.width / width));
    }
    EXPECT_GT(renderer.measure(kSentence, {.size = 13}, 80.0).lines,
              renderer.measure(kSentence, {.size = 13}, 150.0).lines);
}

TEST(TextRenderer, EmptyTextIsOneEmptyLine) {
    TextRenderer renderer;
    const TextMetrics m = renderer.measure("", {.size = 10});
    EXPECT_EQ(m.width, 0.0);
    EXPECT_EQ(m.lines, 1);
    // One line at size 10 is 10 × 1.25 = 12.5 high, even with nothing in it.
    EXPECT_DOUBLE_EQ(m.height, 12.5);
}

TEST(TextRenderer, BoldIsWiderThanNormal) {
    TextRenderer renderer;
    EXPECT_GT(renderer.measure("Bluetooth", {.size = 13, .weight = Weight::bold}).width,
              renderer.measure("Bluetooth", {.size = 13}).width);
}

TEST(TextRenderer, DrawsInsideTheMeasuredBox) {
    TextRenderer renderer;
    draw::ImageSurface surface(200, 60);
    surface.clear(draw::Color::rgb(0xFFFFFF));
    draw::CairoCanvas canvas(surface.context());
    const TextMetrics m = renderer.measure("Wi-Fi", {.size = 20});
    renderer.draw(canvas, "Wi-Fi", {10, 10}, {.size = 20}, draw::Color::rgb(0x000000));
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The surface was cleared to white, so only pixels the text touched are counted.
            if (surface.pixel(x, y) == 0xFFFFFFFF) continue;
            // The box is the measured size placed at the draw origin (10, 10), widened by one unit
            // on every side.
            const bool in = x >= 9 && x <= 10 + m.width + 1 && y >= 9 && y <= 10 + m.height + 1;
            (in ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

// Whatever was pasted or sent: a text past the bound is laid out as its first code points and
// an ellipsis, 4,096 in all on one line and 1,024 when wrapped.
TEST(HostileText, ATextPastTheBoundIsLaidOutShortened) {
    TextRenderer renderer;
    const std::string pasted(100'000, 'w');
    struct Case {
        std::optional<double> width;
        std::size_t kept;
    };
    // The kept counts leave room for the ellipsis: 4095 + 1 = 4096 code points unwrapped and 1023
    // + 1 = 1024 when wrapped at 200. The two texts must measure exactly equal.
    for (const Case& c : {Case{std::nullopt, 4095}, Case{200.0, 1023}}) {
        SCOPED_TRACE(c.kept);
        const std::string shortened = std::string(c.kept, 'w') + "\u2026";
        EXPECT_EQ(renderer.measure(pasted, {.size = 13}, c.width),
                  renderer.measure(shortened, {.size = 13}, c.width));
    }
}

}  // namespace
}  // namespace mirn::ui::text
