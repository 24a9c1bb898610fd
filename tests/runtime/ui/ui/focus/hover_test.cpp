/*
 * Tests pointer handling in the focus layer: which cursor the widget under the pointer asks for,
 * when a tooltip appears and goes, how a capturing widget keeps pointer events, and where a
 * tooltip box is placed. HoverPage builds a small tree and keeps non-owning pointers into it. Each
 * test hands that tree to a Harness, drives it with moves, presses, time steps and turns, and then
 * reads the interaction state. The pointers stay valid only while the Harness that owns the tree
 * lives.
 */
#include "ui/focus/hover.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/harness.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/slider.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/focus/tooltip_painter.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/scrollable.hpp"

namespace mirn::ui::focus {
namespace {

using testing::Harness;

// Builds a column holding a button with a tooltip, a slider, and a text input placed inside a
// short scroll view. The four pointers are filled by build and point into the tree it returns, so
// they are read only after build has run.
struct HoverPage {
    controls::Button* button = nullptr;
    controls::Slider* slider = nullptr;
    controls::TextInput* field = nullptr;
    widget::Scrollable* view = nullptr;

    std::unique_ptr<mirn::toolkit::Widget> build() {
        auto column = std::make_unique<widget::Column>();
        column->with_spacing(8).with_padding(layout::Edges::all(16));
        auto b = std::make_unique<controls::Button>("refresh", "Refresh");
        b->with_tooltip("Scan again");
        button = b.get();
        column->push(std::move(b));
        auto s = std::make_unique<controls::Slider>("Volume", controls::SliderRange{0, 1, 0}, 0.5);
        slider = s.get();
        column->push(std::move(s));
        // A field in a short scroll view, far below its visible part.
        auto inner = std::make_unique<widget::Column>();
        // A 200-point gap after the "Top" button pushes the field past the view's 100-point
        // height, so at first the field lies outside the visible part.
        inner->with_spacing(200);
        inner->push(std::make_unique<controls::Button>("top", "Top"));
        auto f = std::make_unique<controls::TextInput>();
        field = f.get();
        inner->push(std::move(f));
        auto scroll = std::make_unique<widget::Scrollable>();
        // Caps the scroll view at 100 points; the content below that is clipped until the view is
        // scrolled.
        scroll->style().max_height = layout::Dimension::points(100);
        view = scroll.get();
        scroll->with_child(std::move(inner));
        column->push(std::move(scroll));
        return column;
    }
};

TEST(Hover, CursorComesFromTheWidgetUnderThePointerUnlessClippedAway) {
    HoverPage page;
    Harness h(page.build());
    struct Case {
        const char* name;
        mirn::toolkit::Point at;
        std::optional<mirn::toolkit::CursorCode> cursor;
    };
    const mirn::toolkit::Rect field = page.field->get_rect();
    // Guards the "scrolled out of sight" case: if the layout ever put the field inside the view,
    // that case would no longer test clipping.
    ASSERT_GT(field.y0, page.view->get_rect().y1);  // laid out below the visible part
    const Case cases[] = {
        {"button", Harness::centre(*page.button), mirn::toolkit::kCursorPointingHand},
        {"slider", Harness::centre(*page.slider), std::nullopt},
        {"field scrolled out of sight", Harness::centre(*page.field), std::nullopt},
        {"empty space", {600, 470}, std::nullopt},
    };
    // Each case moves the pointer and checks the cursor, so each result depends only on the widget
    // under that point.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.move(c.at);
        EXPECT_EQ(h.interaction().cursor(), c.cursor);
    }
    // Scrolling to the end brings the field into view; the turn lets layout run before the field's
    // centre is read again on the next line.
    page.view->scroll_to(page.view->max_offset());
    h.turn();
    h.move(Harness::centre(*page.field));
    EXPECT_EQ(h.interaction().cursor(), mirn::toolkit::kCursorTextBeam);
    // Leaving the window clears the cursor, whatever widget was last under the pointer.
    h.send(mirn::toolkit::PointerLeft{});
    EXPECT_EQ(h.interaction().cursor(), std::nullopt);
}

TEST(Hover, TooltipAppearsAfterTheDelayAndGoesOnPress) {
    HoverPage page;
    Harness h(page.build());
    const mirn::toolkit::Point over = Harness::centre(*page.button);
    h.move(over);
    // Arriving on a button that has a tooltip arms a deadline exactly one tooltip delay from now.
    EXPECT_EQ(h.interaction().next_deadline(), h.now() + Hover::kTooltipDelay);
    h.advance(Hover::kTooltipDelay - std::chrono::milliseconds(1));
    // One millisecond short of the delay, tick reports that nothing changed and no tooltip is
    // shown.
    EXPECT_FALSE(h.interaction().tick(h.now()));
    EXPECT_EQ(h.interaction().tooltip(), std::nullopt);
    // Moving within the same button does not restart the wait.
    h.move({over.x + 3, over.y});
    h.advance(std::chrono::milliseconds(1));
    // The extra millisecond reaches the deadline armed by the first move, which shows the small
    // move did not re-arm it; tick returns true because the tooltip appeared.
    EXPECT_TRUE(h.interaction().tick(h.now()));
    ASSERT_TRUE(h.interaction().tooltip());
    EXPECT_EQ(h.interaction().tooltip()->text, "Scan again");
    EXPECT_EQ(h.interaction().tooltip()->rect, page.button->get_rect());
    // Once the tooltip is shown, no further deadline is pending.
    EXPECT_EQ(h.interaction().next_deadline(), std::nullopt);

    // The redraw count is taken before the press so the test can show that hiding the tooltip asks
    // for a frame.
    const int redraws = h.redraws();
    h.press(over);
    EXPECT_EQ(h.interaction().tooltip(), std::nullopt);
    EXPECT_GT(h.redraws(), redraws);
    h.release(over);
    // Off the button nothing waits.
    h.move(Harness::centre(*page.slider));
    EXPECT_EQ(h.interaction().next_deadline(), std::nullopt);
}

TEST(Hover, ACapturingWidgetTakesThePointerEventsAlone) {
    HoverPage page;
    Harness h(page.build());
    h.press(Harness::centre(*page.slider));
    // Pressing the slider makes it the capture target, so the moves and the release below go to it
    // and not to the button under the pointer.
    ASSERT_EQ(h.interaction().capture().target(), page.slider);
    // Dragging across the button neither hovers nor presses it.
    h.move(Harness::centre(*page.button));
    EXPECT_FALSE(page.button->hovered());
    h.release(Harness::centre(*page.button));
    EXPECT_FALSE(page.button->pressed());
    // The release ends the capture.
    EXPECT_EQ(h.interaction().capture().target(), nullptr);
    // Once released, the pointer reaches the button again.
    h.move(Harness::centre(*page.button));
    EXPECT_TRUE(page.button->hovered());
}

TEST(Hover, TooltipBoxStaysInsideTheWindow) {
    struct Case {
        const char* name;
        mirn::toolkit::Rect anchor;
        mirn::toolkit::Rect box;
    };
    // The box is 12 larger than the text in each direction, so 6 of padding on each side.
    const mirn::toolkit::Size text{100, 15};  // a box of 112 x 27
    const mirn::toolkit::Size window{400, 300};
    // Worked numbers: below, y0 is 40 + 6 = 46 and y1 is 46 + 27 = 73, with x running from 10 to
    // 10 + 112 = 122. Placing the second box below would end at 323, past the window's 300, so it
    // goes above: y1 is 260 - 6 = 254 and y0 is 227. The third box would end at 350 + 112 = 462,
    // so it is shifted left to end at 400 and start at 288.
    const Case cases[] = {
        {"below its anchor", {10, 10, 60, 40}, {10, 46, 122, 73}},
        {"above when there is no room below", {10, 260, 60, 290}, {10, 227, 122, 254}},
        {"pulled in from the right edge", {350, 10, 390, 40}, {288, 46, 400, 73}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tooltip_box({c.anchor, "tip"}, text, window), c.box);
    }
}

}  // namespace
}  // namespace mirn::ui::focus
