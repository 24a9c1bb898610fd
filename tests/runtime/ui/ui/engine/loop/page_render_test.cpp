/*
 * Lays out and draws the sample page through loop::Driver and checks widget rectangles against
 * sizes derived from the sample's constants. It then renders to an ImageSurface, saves a PNG for
 * each case and spot-checks pixels. Further tests repeat the layout at scale 2 and check that a
 * value change damages only small areas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/sample_page.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"

namespace mirn::ui {
namespace {

using loop::Clock;

// The PNG from each case lands here for inspection.
const std::filesystem::path kArtifacts = std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";

// One window size per case; narrow states whether the shell is expected to show navigation over
// the whole window first.
struct Case {
    std::string name;
    double width;
    double height;
    bool narrow;
};

void expect_rect(const mirn::toolkit::Rect& got, const mirn::toolkit::Rect& want,
                 const char* what) {
    EXPECT_NEAR(got.x0, want.x0, 1e-6) << what;
    EXPECT_NEAR(got.y0, want.y0, 1e-6) << what;
    EXPECT_NEAR(got.x1, want.x1, 1e-6) << what;
    EXPECT_NEAR(got.y1, want.y1, 1e-6) << what;
}

TEST(PageRender, LaysOutAndDrawsTheSamplePageAtWideAndNarrowSizes) {
    const Case cases[] = {
        {"1280x800", 1280, 800, false},
        {"600x800", 600, 800, true},
        {"1600x900", 1600, 900, false},  // wide enough for the page's maximum width
    };
    std::filesystem::create_directories(kArtifacts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample::Handles h;
        loop::Driver driver(sample::page(h), theme::Theme::dark());
        // In narrow mode the navigation shows first; choosing a section brings the content.
        ASSERT_TRUE(driver.layout({c.width, c.height}, 1.0));
        EXPECT_EQ(h.shell->is_narrow(), c.narrow);
        if (c.narrow) {
            expect_rect(h.shell->nav_area(), {0, 0, c.width, c.height}, "narrow navigation");
            EXPECT_EQ(h.shell->content_area(), mirn::toolkit::Rect{});
            h.shell->notify_selection();
            ASSERT_TRUE(driver.layout({c.width, c.height}, 1.0));
            EXPECT_TRUE(h.shell->nav_hidden());
        } else {
            expect_rect(h.shell->nav_area(), {0, 0, 264, c.height}, "navigation");
        }

        // Wide layouts keep a 264-wide navigation column, so content starts there; at 1280 the
        // content is 1016 wide.
        const double content_x0 = c.narrow ? 0.0 : 264.0;
        const double content_w = c.width - content_x0;
        expect_rect(h.shell->content_area(), {content_x0, 0, c.width, c.height}, "content");
        const double page_w = std::min(content_w, sample::kPageMaxWidth);
        // The page is capped at kPageMaxWidth and centred in the content. Half the leftover width
        // goes to each side, and the leftover is zero when the content is narrower than the cap.
        const double page_x0 = content_x0 + (content_w - page_w) / 2.0;
        EXPECT_NEAR(h.page->get_rect().x0, page_x0, 1e-6);
        EXPECT_NEAR(h.page->get_rect().width(), page_w, 1e-6);

        // Cards span the page minus kPagePadding on each side. The first starts kPagePadding from
        // the top, and the second follows 24 below it.
        const double card_x0 = page_x0 + sample::kPagePadding;
        const double card_x1 = page_x0 + page_w - sample::kPagePadding;
        const mirn::toolkit::Rect first = h.first_card->get_rect();
        const mirn::toolkit::Rect second = h.second_card->get_rect();
        EXPECT_NEAR(first.x0, card_x0, 1e-6);
        EXPECT_NEAR(first.x1, card_x1, 1e-6);
        EXPECT_NEAR(first.y0, sample::kPagePadding, 1e-6);
        EXPECT_NEAR(second.y0, first.y1 + 24.0, 1e-6);
        EXPECT_NEAR(second.x1, card_x1, 1e-6);

        // The control slot keeps 220 at the card's inner right edge; the bar fills it.
        const double inner_x1 = card_x1 - widget::Card::kPadding;
        // Only the horizontal span is compared: both y values are set to zero, so expect_rect
        // checks x0 and x1 alone.
        expect_rect({h.control_slot->get_rect().x0, 0, h.control_slot->get_rect().x1, 0},
                    {inner_x1 - sample::kControlSlot, 0, inner_x1, 0}, "control slot");
        EXPECT_NEAR(h.progress->get_rect().width(), sample::kControlSlot, 1e-6);
        EXPECT_NEAR(h.progress->get_rect().height(), widget::ProgressBar::kHeight, 1e-6);
        // The header badge sits at the right of the title line.
        EXPECT_NEAR(h.badge->get_rect().x1, inner_x1, 1e-6);

        // Wrapped text: as wide as the card's inner box, as many lines as the renderer makes.
        const mirn::toolkit::Rect note = h.wrapped_note->get_rect();
        // The note is the card width minus the card's padding on both sides.
        const double note_width = card_x1 - card_x0 - 2 * widget::Card::kPadding;
        EXPECT_NEAR(note.width(), note_width, 1e-6);
        const auto metrics = driver.text().measure(sample::kLongNote, {.size = 12}, note_width);
        // Each wrapped line at size 12 is expected to take 15 units, so the height is the
        // renderer's line count times 15. At least two lines shows that the text wrapped.
        EXPECT_NEAR(note.height(), metrics.lines * 15.0, 1e-6);
        EXPECT_GE(metrics.lines, 2);

        const mirn::toolkit::Rect qr = h.qr->get_rect();
        EXPECT_NEAR(qr.x0, card_x0 + widget::Card::kPadding, 1e-6);
        EXPECT_NEAR(qr.width(), widget::QrWidget::kDefaultSide, 1e-6);
        EXPECT_GT(h.sparkline->get_rect().width(), 0.0);
        EXPECT_LE(h.sparkline->get_rect().x1, inner_x1 + 1e-6);

        draw::ImageSurface surface(static_cast<int>(c.width), static_cast<int>(c.height));
        const auto damage = driver.draw(surface, Clock::now());
        ASSERT_EQ(damage.size(), 1U);
        const auto png = kArtifacts / ("page-" + c.name + ".png");
        ASSERT_TRUE(surface.write_png(png).has_value());

        // Spot checks of the pixels: the card's surface, and the QR code's dark finder.
        const theme::Theme theme = theme::Theme::dark();
        // Packs a colour as opaque 0xAARRGGBB to compare with surface pixels, rounding each
        // channel to the nearest of 0 to 255; 0.5 gives 128.
        auto argb = [](draw::Color col) {
            auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0F + 0.5F); };
            return 0xFF000000U | byte(col.r) << 16 | byte(col.g) << 8 | byte(col.b);
        };
        EXPECT_EQ(surface.pixel(static_cast<int>(first.x0 + 6), static_cast<int>(first.y1 - 6)),
                  argb(theme.colors.card));
        // The QR side is split into whole modules, one for each unit of the code's width plus 8,
        // and the leftover pixels split evenly into the margin. The probe sits 7 modules plus half
        // a module in. With a side of 200 and width 21: module 6, margin 13, finder 58.
        const int module = static_cast<int>(widget::QrWidget::kDefaultSide) / (h.qr->width() + 8);
        const int margin =
            (static_cast<int>(widget::QrWidget::kDefaultSide) - module * (h.qr->width() + 8)) / 2;
        const int finder = margin + module * (4 + 3) + module / 2;
        EXPECT_EQ(surface.pixel(static_cast<int>(qr.x0) + finder, static_cast<int>(qr.y0) + finder),
                  0xFF000000U);
        if (!c.narrow) {
            // Four pixels in from the bottom-left corner lies inside the navigation column, drawn
            // in the sidebar colour.
            EXPECT_EQ(surface.pixel(4, static_cast<int>(c.height) - 4), argb(theme.colors.sidebar));
        }
    }
}

// At scale 2 the layout stays in logical units, so the card's x0 is unchanged, while the 2560x1600
// surface holds twice the pixels.
TEST(PageRender, ADoubledDisplayDrawsTheSameLayoutAtTwiceThePixels) {
    sample::Handles h;
    loop::Driver driver(sample::page(h), theme::Theme::dark());
    driver.layout({1280, 800}, 2.0);
    const mirn::toolkit::Rect card = h.first_card->get_rect();
    EXPECT_NEAR(card.x0, 264.0 + sample::kPagePadding, 1e-6);
    draw::ImageSurface surface(2560, 1600, 2.0);
    driver.draw(surface, Clock::now());
    ASSERT_TRUE(surface.write_png(kArtifacts / "page-1280x800@2.png").has_value());
    // The card's surface lies at twice its logical position, its border still one unit wide.
    const theme::Theme theme = theme::Theme::dark();
    // Twelve device pixels inside the card's left and bottom edges are six logical units in, on
    // the card's surface.
    const std::uint32_t inside =
        surface.pixel(static_cast<int>(card.x0 * 2 + 12), static_cast<int>(card.y1 * 2 - 12));
    EXPECT_EQ(draw::Color::rgb(inside & 0xFFFFFFU), theme.colors.card);
    // Six device pixels left of the card's edge fall on the page background.
    const std::uint32_t outside =
        surface.pixel(static_cast<int>(card.x0 * 2 - 6), static_cast<int>(card.y1 * 2 - 12));
    EXPECT_EQ(draw::Color::rgb(outside & 0xFFFFFFU), theme.colors.background);
}

TEST(PageRender, ValueChangeRedrawsOnlyTheChangedWidget) {
    sample::Handles h;
    loop::Driver driver(sample::page(h), theme::Theme::dark());
    draw::ImageSurface surface(1280, 800);
    driver.layout({1280, 800}, 1.0);
    driver.draw(surface, Clock::now());

    // Beside the widgets that always repaint (icons, the QR code, the chart), only the bar.
    h.progress->set_fraction(0.25F);
    h.badge->set_label("Connected");  // the same text: no damage
    driver.layout({1280, 800}, 1.0);
    const auto damage = driver.draw(surface, Clock::now());
    const mirn::toolkit::Rect bar = h.progress->get_rect();
    EXPECT_NE(std::find(damage.begin(), damage.end(), bar), damage.end());
    EXPECT_EQ(std::find(damage.begin(), damage.end(), h.badge->get_rect()), damage.end());
    for (const mirn::toolkit::Rect& r : damage) {
        // No damage rectangle exceeds a 220 by 220 area, so no large region was repainted.
        EXPECT_LE(r.width() * r.height(), 220.0 * 220.0) << r.x0 << "," << r.y0;
    }
}

}  // namespace
}  // namespace mirn::ui
