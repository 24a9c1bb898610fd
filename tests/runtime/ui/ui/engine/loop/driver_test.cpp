#include "ui/loop/driver.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "toolkit/single_child.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/layout/session.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/progress_bar.hpp"
#include "ui/widget/spacer.hpp"

namespace mirn::ui::loop {
namespace {

using namespace std::chrono_literals;

// A leaf whose wishes towards the loop are set by the test.
class Wishes : public mirn::toolkit::Widget {
  public:
    bool idle_sync = false;
    bool animation = false;
    std::optional<Clock::time_point> deadline;

    std::string_view type_name() const override { return "test::Wishes"; }
    std::string_view widget_name() const override { return "Wishes"; }
    void sync(mirn::toolkit::SyncContext&) override {}
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext&) override { return {}; }
    void apply_layout(const mirn::toolkit::ComputedLayout&, mirn::toolkit::Point) override {}
    void draw(mirn::toolkit::Canvas&, const mirn::toolkit::DrawContext&) override {}
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event&,
                                          mirn::toolkit::EventContext&) override {
        return mirn::toolkit::EventFlow::Ignored;
    }
    mirn::toolkit::Rect get_rect() const override { return {}; }
    bool needs_idle_sync() const override { return idle_sync; }
    bool needs_animation_frame() const override { return animation; }
    std::optional<mirn::toolkit::Deadline> next_wake_deadline() const override {
        if (!deadline) return std::nullopt;
        return mirn::toolkit::Deadline::from(*deadline);
    }
};

// A leaf that asks for a theme of its own for the window, or none.
class Previewing final : public Wishes {
  public:
    std::shared_ptr<const mirn::toolkit::Theme> preview;
    std::shared_ptr<const mirn::toolkit::Theme> theme_override() const override { return preview; }
};

// A leaf that takes the keyboard.
class FocusableLeaf final : public Wishes {
  public:
    bool is_focusable() const override { return true; }
};

// Builds its child anew during the layout pass, as a page rebuilt from its state is.
class RebuiltPage final : public mirn::toolkit::SingleChild {
  public:
    RebuiltPage() { set_child(std::make_unique<FocusableLeaf>()); }
    std::string_view type_name() const override { return "test::RebuiltPage"; }
    std::string_view widget_name() const override { return "RebuiltPage"; }
    void rebuild() {
        stale_ = true;
        mark_structure_dirty();
    }
    mirn::toolkit::Widget* leaf() const { return child(); }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override {
        // The new child exists before the old one goes, so the two never share an address.
        if (stale_) set_child(std::make_unique<FocusableLeaf>());
        stale_ = false;
        auto* session = layout::Session::find(context);
        if (session == nullptr) return {};
        node_ = session->add_node(layout::Style{});
        built_ = true;
        return node_;
    }
    void apply_layout(const mirn::toolkit::ComputedLayout&, mirn::toolkit::Point) override {}

  private:
    mirn::toolkit::LayoutNode node_;
    bool stale_ = false;
};

TEST(Driver, FocusDoesNotOutliveAWidgetReplacedDuringTheLayoutPass) {
    auto page = std::make_unique<RebuiltPage>();
    RebuiltPage* p = page.get();
    Driver driver(std::move(page), theme::Theme::dark());
    driver.layout({300, 100}, 1.0);
    driver.interaction().focus().focus(*p->leaf());
    p->rebuild();
    driver.layout({300, 100}, 1.0);
    EXPECT_EQ(driver.interaction().focus().focused(), nullptr);
}

TEST(Driver, NextTurnIsTheEarliestOfDeadlineAnimationAndPendingTick) {
    const Clock::time_point now = Clock::now();
    struct Case {
        std::string name;
        bool idle_sync;
        bool animation;
        bool operation_pending;
        std::optional<Clock::duration> deadline;
        std::optional<Clock::duration> expected;
    };
    const Case cases[] = {
        {"nothing to do: sleep until an event", false, false, false, std::nullopt, std::nullopt},
        {"idle sync ticks every 50 ms", true, false, false, std::nullopt, 50ms},
        {"a pending operation ticks too", false, false, true, std::nullopt, 50ms},
        {"animation runs at frame rate", true, true, false, std::nullopt, 16ms},
        {"a near deadline wins", true, false, false, 5ms, 5ms},
        {"a far deadline alone", false, false, false, 3s, 3s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = std::make_unique<Wishes>();
        widget->idle_sync = c.idle_sync;
        widget->animation = c.animation;
        if (c.deadline) widget->deadline = now + *c.deadline;
        Driver driver(std::move(widget), theme::Theme::dark());
        driver.set_operation_pending(c.operation_pending);
        const auto next = driver.next_turn(now);
        ASSERT_EQ(next.has_value(), c.expected.has_value());
        if (next) {
            EXPECT_LE(std::chrono::abs(*next - (now + *c.expected)), 1us);
        }
    }
}

TEST(Driver, LaysOutOnlyWhenSomethingAsks) {
    auto bar = std::make_unique<widget::ProgressBar>(0.5F);
    widget::ProgressBar* p = bar.get();
    Driver driver(std::move(bar), theme::Theme::dark());
    EXPECT_TRUE(driver.layout({300, 100}, 1.0));   // first pass
    EXPECT_FALSE(driver.layout({300, 100}, 1.0));  // nothing changed
    EXPECT_TRUE(driver.layout({400, 100}, 1.0));   // resized
    EXPECT_TRUE(driver.layout({400, 100}, 2.0));   // new scale
    driver.invalidate();
    EXPECT_TRUE(driver.layout({400, 100}, 2.0));
    EXPECT_EQ(driver.layouts(), 4U);
    EXPECT_EQ(p->get_rect(), (mirn::toolkit::Rect{0, 0, 400, widget::ProgressBar::kHeight}));
}

// The whole window is drawn with the theme the tree asks for: the pane's preview or the
// application's chosen theme; without one, the theme the driver was given.
TEST(Driver, TheWindowFollowsTheThemeTheTreeAsksFor) {
    auto root = std::make_unique<Previewing>();
    Previewing* tree = root.get();
    Driver driver(std::move(root), theme::Theme::dark());
    driver.sync(Clock::now());
    EXPECT_EQ(driver.theme().name, theme::Theme::kDarkName);

    tree->preview = std::make_shared<const theme::Theme>(theme::Theme::light());
    driver.sync(Clock::now());
    EXPECT_EQ(driver.theme().name, theme::Theme::kLightName);
    EXPECT_EQ(driver.theme().colors.background, theme::Theme::light().colors.background);

    tree->preview.reset();
    driver.sync(Clock::now());
    EXPECT_EQ(driver.theme().name, theme::Theme::kDarkName);
}

// A control redrawn on its own, at a place that is not whole pixels, paints what a whole frame
// paints: no seam of the window's background around it on a card of another colour.
TEST(Driver, ARedrawOfOneControlMatchesTheWholeFrame) {
    auto column = std::make_unique<widget::Column>();
    column->with_padding(layout::Edges::all(10.3));
    auto toggle = std::make_unique<controls::Toggle>("sample", false);
    controls::Toggle* control = toggle.get();
    column->push(std::make_unique<widget::Card>(std::move(toggle)));
    Driver driver(std::move(column), theme::Theme::light());
    draw::ImageSurface damaged(200, 120);
    draw::ImageSurface whole(200, 120);
    const auto now = Clock::now();
    driver.sync(now);
    driver.layout({200, 120}, 1.0);
    driver.draw(damaged, now);
    ASSERT_TRUE(control->set_value(true));
    driver.sync(now);
    driver.layout({200, 120}, 1.0);
    ASSERT_FALSE(driver.draw(damaged, now).empty());
    driver.invalidate();
    driver.layout({200, 120}, 1.0);
    driver.draw(whole, now);
    int differing = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 200; ++x) differing += damaged.pixel(x, y) != whole.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace mirn::ui::loop
