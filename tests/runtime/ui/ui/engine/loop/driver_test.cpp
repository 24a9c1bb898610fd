#include "ui/loop/driver.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/single_child.hpp"
#include "ui/focus/focus_request.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/layout/session.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/progress_bar.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"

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

// A page built anew from its state at the sync, as a pane's is: a block of `above` points,
// ten 100-point blocks, the button "apply" after the fourth (or the one named), and an answer to
// a press under it when there is one.
// One child inside a layout node of its own, made with `style_`.
class OneChildNode : public mirn::toolkit::SingleChild {
  public:
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override {
        auto* session = layout::Session::find(context);
        if (session == nullptr) return {};
        const mirn::toolkit::LayoutNode inner = child()->build_layout(context);
        node_ = session->add_node(style_, std::span(&inner, 1));
        session->register_widget(node_, *this);
        built_ = true;
        return node_;
    }
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override {
        const auto* session = layout::Session::find(layout);
        rect_ = session->place(node_, origin);
        child()->apply_layout(layout, {rect_.x0, rect_.y0});
    }

  protected:
    layout::Style style_;

  private:
    mirn::toolkit::LayoutNode node_;
};

// Built anew from its state at the sync once `changed`, as a pane's page is.
class PageFromState : public OneChildNode {
  public:
    void changed() { stale_ = true; }
    void sync(mirn::toolkit::SyncContext& context) override {
        if (stale_) {
            set_child(build());
            mark_structure_dirty();
            stale_ = false;
        }
        SingleChild::sync(context);
    }

  protected:
    virtual mirn::toolkit::WidgetBox build() const = 0;
    static mirn::toolkit::WidgetBox block(double height) {
        layout::Style style;
        style.height = layout::Dimension::points(height);
        style.shrink = 0.0;
        return std::make_unique<widget::Container>(style);
    }

  private:
    bool stale_ = false;
};

class StatePage final : public PageFromState {
  public:
    double above = 0.0;
    std::optional<std::string> answer;
    // The button's id: another control may take the place of "apply".
    std::string control_id = "apply";
    // The block the button follows, from 0.
    int control_after = 3;
    // The button rests (while the work it started runs): it cannot hold the keyboard.
    bool control_rests = false;
    // The page shows the button (a page reading its device shows none yet).
    bool control_shown = true;
    // Another button at the page's foot, which can hold the keyboard in the button's stead.
    bool other_control = false;
    // A button at the page's top, in view where the page opens.
    bool top_control = false;
    // Lines of text over the blocks, which grow with the theme's text size.
    int lines_above = 0;

    StatePage() { set_child(build()); }
    std::string_view type_name() const override { return "test::StatePage"; }
    std::string_view widget_name() const override { return "StatePage"; }
    // Built anew at once, outside the sync, as a section is when an operation ends: the focused
    // control is gone before the loop's next sync.
    void replace_now() {
        set_child(build());
        mark_structure_dirty();
    }

  private:
    mirn::toolkit::WidgetBox build() const override {
        auto column = std::make_unique<widget::Column>();
        if (top_control) column->push(std::make_unique<controls::Button>("top", "Top"));
        for (int i = 0; i < lines_above; ++i) {
            column->push(std::make_unique<widget::Text>("A line that grows with the text"));
        }
        if (above > 0.0) column->push(block(above));
        for (int i = 0; i < 10; ++i) {
            column->push(block(100.0));
            if (i != control_after) continue;
            if (!control_shown) continue;
            auto button = std::make_unique<controls::Button>(control_id, "Apply policy");
            button->set_enabled(!control_rests);
            column->push(std::move(button));
            if (answer) {
                auto text = std::make_unique<widget::Text>(*answer);
                text->brought_into_view();
                column->push(std::move(text));
            }
        }
        if (other_control) column->push(std::make_unique<controls::Button>("other", "Other"));
        return column;
    }
};

// The page in a 300-point scroll view, with "apply" focused as a press leaves it.
struct ScrolledPage {
    static constexpr mirn::toolkit::Size kWindow{300, 300};
    std::unique_ptr<Driver> driver;
    widget::Scrollable* view = nullptr;
    StatePage* page = nullptr;

    ScrolledPage() {
        auto made = std::make_unique<StatePage>();
        page = made.get();
        auto scroll = std::make_unique<widget::Scrollable>();
        scroll->with_accessible_id("page");
        scroll->with_child(std::move(made));
        view = scroll.get();
        driver = std::make_unique<Driver>(std::move(scroll), theme::Theme::light());
        turn();
        driver->interaction().focus().focus(*control());
    }
    // One turn of the loop: sync, then layout.
    void turn() {
        driver->sync(Clock::now());
        driver->layout(kWindow, 1.0);
    }
    mirn::toolkit::Widget* control() const {
        mirn::toolkit::Widget* found = nullptr;
        page->children_mut([&](mirn::toolkit::Widget& column) {
            column.children_mut([&](mirn::toolkit::Widget& child) {
                if (child.id() == std::optional<std::string_view>("apply")) found = &child;
                return found != nullptr ? mirn::toolkit::Walk::Stop
                                        : mirn::toolkit::Walk::Continue;
            });
            return mirn::toolkit::Walk::Stop;
        });
        return found;
    }
    double control_top() const { return control()->get_rect().y0; }
};

// A page built anew keeps the view where the person left it: the focused control is not pulled
// back into view, and one in view stays where it was on the screen whatever grew or shrank
// above it.
TEST(Driver, APageBuiltAnewKeepsTheViewAndTheFocusedControlWhereTheyWere) {
    {
        SCOPED_TRACE("scrolled away from the focused control");
        ScrolledPage f;
        f.view->scroll_to(0.0);
        f.view->scroll_by(10 * widget::Scrollable::kWheelStep);  // 480: "apply" lies above
        f.turn();
        ASSERT_LT(f.control()->get_rect().y1, 0.0);
        f.page->changed();
        f.turn();
        EXPECT_DOUBLE_EQ(f.view->offset().y, 480.0);
        EXPECT_EQ(f.driver->interaction().focus().focused(), f.control());
    }
    // Where the view cannot scroll as far as the control moved, it holds the control in place
    // past the top of the content, the room there empty until the person scrolls.
    struct Case {
        std::string name;
        double above_before;
        double above_after;
        double offset_before;
        double offset_after;
        int control_after = 3;  // 0: in the window while the view shows the top
        bool held = false;
        bool rests = false;  // the pressed button rests in the page built anew
        bool before_sync = false;  // the page is built anew before the loop's sync
    };
    const Case cases[] = {
        {"a note grows above", 0, 113, 300, 413},
        {"a form opens above", 0, 101, 200, 301},
        {"the note goes again", 113, 0, 413, 300},
        {"a note above goes while the view shows the top", 113, 0, 0, -113, 0, true},
        {"a note above goes while the view shows little above it", 113, 0, 50, -63, 0, true},
        {"a note grows above the pressed button, which rests", 0, 113, 300, 413, 3, false, true},
        {"a note above goes while the view shows the top, the pressed button resting", 113, 0,
         0, -113, 0, true, true},
        {"a row grows above, the page built anew before the sync", 0, 44, 300, 344, 3, false,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrolledPage f;
        f.page->control_after = c.control_after;
        f.page->above = c.above_before;
        f.page->changed();
        f.turn();
        f.view->scroll_to(c.offset_before);
        f.turn();
        const double top = f.control_top();
        ASSERT_GT(top, 0.0);
        ASSERT_LT(top, ScrolledPage::kWindow.height);
        f.page->above = c.above_after;
        f.page->control_rests = c.rests;
        if (c.before_sync) {
            // A turn of the loop after the scroll, as a person's press comes after it: the
            // control is noted where it stands.
            f.turn();
            f.page->replace_now();
        } else {
            f.page->changed();
        }
        f.turn();
        EXPECT_DOUBLE_EQ(f.view->offset().y, c.offset_after);
        EXPECT_DOUBLE_EQ(f.control_top(), top);
        EXPECT_EQ(f.view->held(), c.held);
        if (!c.held) continue;
        // Built again with nothing moved, it stays held; the wheel takes the room away step by
        // step, the page following the hand, and a step further into the room moves nothing.
        f.page->changed();
        f.turn();
        EXPECT_DOUBLE_EQ(f.control_top(), top);
        f.view->scroll_by(-widget::Scrollable::kWheelStep);
        f.turn();
        EXPECT_DOUBLE_EQ(f.control_top(), top);
        for (int steps = 0; f.view->held(); ++steps) {
            ASSERT_LT(steps, 10);
            const double before = f.control_top();
            f.view->scroll_by(widget::Scrollable::kWheelStep);
            f.turn();
            EXPECT_DOUBLE_EQ(f.control_top(), before - widget::Scrollable::kWheelStep);
        }
        EXPECT_GE(f.view->offset().y, 0.0);
        EXPECT_LE(f.view->offset().y, f.view->max_offset());
    }
    {
        SCOPED_TRACE("the wheel turned in the same turn as the rebuild");
        ScrolledPage f;
        f.view->scroll_to(300.0);
        f.turn();
        f.view->scroll_by(-widget::Scrollable::kWheelStep);
        f.page->above = 60.0;
        f.page->changed();
        f.turn();
        EXPECT_DOUBLE_EQ(f.view->offset().y, 300.0 - widget::Scrollable::kWheelStep + 60.0);
    }
}

// A page built anew without the pressed control for a while (its section reads its device
// first) and then with it again, without the note above it: the control comes back where it
// was, with the keyboard, though another control held it meanwhile.
TEST(Driver, APressedControlThatComesBackWithItsPageStandsWhereItWas) {
    ScrolledPage f;
    f.page->other_control = true;
    f.page->control_after = 0;
    f.page->above = 27.0;
    f.page->changed();
    f.turn();
    f.turn();
    const double top = f.control_top();
    ASSERT_GT(top, 0.0);
    f.page->above = 0.0;
    f.page->control_shown = false;
    f.page->replace_now();
    f.turn();
    ASSERT_EQ(f.control(), nullptr) << "the page shows no button yet";
    f.turn();
    f.page->control_shown = true;
    f.page->changed();
    f.turn();
    ASSERT_NE(f.control(), nullptr);
    EXPECT_EQ(f.driver->interaction().focus().focused(), f.control());
    EXPECT_DOUBLE_EQ(f.control_top(), top);
}

// The first widget of `root` and its descendants with that id; null when none has it.
mirn::toolkit::Widget* with_id(mirn::toolkit::Widget& root, std::string_view id) {
    if (root.id() == std::optional<std::string_view>(id)) return &root;
    mirn::toolkit::Widget* found = nullptr;
    root.children_mut([&](mirn::toolkit::Widget& child) {
        found = with_id(child, id);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

// The window's root as the application's is: it hands the keyboard to the control its page
// names, once the page shows it, and shows one section's page at a time, replaced by another's
// when the person opens it.
class HandingRoot final : public OneChildNode, public focus::FocusRequester {
  public:
    std::optional<std::string> hand_to;

    explicit HandingRoot(mirn::toolkit::WidgetBox page) {
        set_child(std::move(page));
        style_.grow = 1.0;
    }
    std::string_view type_name() const override { return "test::HandingRoot"; }
    std::string_view widget_name() const override { return "HandingRoot"; }
    void open(mirn::toolkit::WidgetBox page) {
        set_child(std::move(page));
        mark_structure_dirty();
    }
    mirn::toolkit::Widget* take_focus_request() override {
        mirn::toolkit::Widget* found = hand_to ? with_id(*this, *hand_to) : nullptr;
        if (found != nullptr) hand_to.reset();
        return found;
    }
    // The control named to take the keyboard if it found no other place.
    std::optional<std::string> fall_back_to;
    mirn::toolkit::Widget* take_focus_fallback() override {
        mirn::toolkit::Widget* found = fall_back_to ? with_id(*this, *fall_back_to) : nullptr;
        if (found != nullptr) fall_back_to.reset();
        return found;
    }
};

// A section's page in its scroll view `id`, `page` and `view` left pointing at them.
mirn::toolkit::WidgetBox section(std::string id, StatePage*& page, widget::Scrollable*& view) {
    auto made = std::make_unique<StatePage>();
    page = made.get();
    auto scroll = std::make_unique<widget::Scrollable>();
    scroll->with_accessible_id(std::move(id));
    scroll->with_child(std::move(made));
    view = scroll.get();
    return scroll;
}

// The window of a HandingRoot showing a page, turned as the loop turns.
class HandingWindow {
  public:
    explicit HandingWindow(mirn::toolkit::WidgetBox page)
        : HandingWindow(std::make_unique<HandingRoot>(std::move(page))) {}
    HandingRoot& root() { return root_; }
    Driver& driver() { return driver_; }
    // One turn of the loop: sync, then layout.
    void turn() {
        driver_.sync(Clock::now());
        driver_.layout(ScrolledPage::kWindow, 1.0);
    }

  private:
    explicit HandingWindow(std::unique_ptr<HandingRoot> root)
        : root_(*root), driver_(std::move(root), theme::Theme::light()) {}
    HandingRoot& root_;
    Driver driver_;
};

// A press that takes its control away with a note above it, and hands the keyboard to the
// control that takes its place (a way back where "Remove…" was), leaves that control where the
// press was on the screen: a second click lands on it.
// A new interface scale grows the whole content, as the window zooms it, and a larger text grows
// what stands above: the focused control, a list of scales or text sizes the person just chose
// from, stays where it was on the screen, though nothing of the page was built anew.
TEST(Driver, TheFocusedControlStaysWhereItWasOnTheScreenWhenTheThemeChanges) {
    struct Case {
        const char* name;
        double zoom;
        double text;
    };
    for (const Case& c : {Case{"larger interface", 1.25, 1.0}, Case{"smaller interface", 0.8, 1.0},
                          Case{"larger text", 1.0, 1.5}, Case{"smaller text", 1.0, 0.8}}) {
        SCOPED_TRACE(c.name);
        ScrolledPage f;
        f.page->lines_above = 6;
        f.page->replace_now();
        f.turn();
        f.driver->interaction().focus().focus(*f.control());
        f.view->scroll_to(350.0);
        f.turn();
        const double before = f.control_top();
        ASSERT_GT(before, 0.0);
        f.driver->set_theme(theme::Theme::light().with_ui_scale(c.zoom).with_text_scale(c.text));
        f.driver->sync(Clock::now());
        // The window shows fewer or more of the content's units at the new scale.
        f.driver->layout(
            {ScrolledPage::kWindow.width / c.zoom, ScrolledPage::kWindow.height / c.zoom}, 1.0);
        EXPECT_NEAR(f.control_top() * c.zoom, before, 0.5);
    }
}

TEST(Driver, AControlHandedTheKeyboardInPlaceOfThePressedOneStaysWhereThePressWas) {
    StatePage* page = nullptr;
    widget::Scrollable* scroll = nullptr;
    HandingWindow window(section("page", page, scroll));
    page->above = 113.0;
    page->changed();
    Driver& driver = window.driver();
    const auto turn = [&] { window.turn(); };
    HandingRoot* handing = &window.root();
    turn();
    scroll->scroll_to(413.0);
    turn();
    mirn::toolkit::Widget* pressed = with_id(*page, "apply");
    ASSERT_NE(pressed, nullptr);
    driver.interaction().focus().focus(*pressed);
    const double top = pressed->get_rect().y0;
    ASSERT_GT(top, 0.0);

    page->above = 0.0;
    page->control_id = "keep";
    page->changed();
    handing->hand_to = "keep";
    turn();
    mirn::toolkit::Widget* keep = with_id(*page, "keep");
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(driver.interaction().focus().focused(), keep);
    EXPECT_DOUBLE_EQ(keep->get_rect().y0, top);
    EXPECT_DOUBLE_EQ(scroll->offset().y, 300.0);
}

// A page left for another and opened anew: once it shows its controls, the control pressed on the
// earlier visit takes the keyboard back. Shown at once, it stands where it stood, the page as the
// person left it; shown only when the page's reading lands, a while after it opened, it leaves
// the view where the page opened, which would otherwise jump by as much as the control stood
// lower on the earlier visit's screen, with nothing pressed.
TEST(Driver, APageOpenedAnewStaysWhereItOpensWhenTheControlPressedBeforeComesBack) {
    for (const bool reads_first : {true, false}) {
        SCOPED_TRACE(reads_first ? "the page reads its device first" : "the control shows at once");
        StatePage* first = nullptr;
        widget::Scrollable* view = nullptr;
        HandingWindow window(section("page:updates", first, view));
        window.turn();
        view->scroll_to(300.0);
        window.turn();
        Driver& driver = window.driver();
        driver.interaction().focus().focus(*with_id(*first, "apply"));
        window.turn();
        const double top = with_id(*first, "apply")->get_rect().y0;
        ASSERT_GT(top, 0.0);

        StatePage* other = nullptr;
        window.root().open(section("page:about", other, view));
        other->control_shown = false;
        other->other_control = true;
        other->changed();
        window.turn();
        window.turn();

        StatePage* again = nullptr;
        window.root().open(section("page:updates", again, view));
        again->control_shown = !reads_first;
        again->changed();
        window.turn();
        if (reads_first) {
            ASSERT_DOUBLE_EQ(view->offset().y, 0.0);
            again->control_shown = true;
            again->changed();
            window.turn();
        }
        mirn::toolkit::Widget* returned = with_id(*again, "apply");
        ASSERT_NE(returned, nullptr);
        EXPECT_EQ(driver.interaction().focus().focused(), returned);
        if (reads_first) {
            EXPECT_DOUBLE_EQ(view->offset().y, 0.0);
        } else {
            EXPECT_DOUBLE_EQ(returned->get_rect().y0, top);
        }
    }
}

// A list of items under a block, each item a row that starts with its "remove.N",
// built anew from `items` at the sync as a pane's page is.
class ListPage final : public PageFromState {
  public:
    std::vector<int> items{1, 2, 3, 4, 5, 6};

    ListPage() { set_child(build()); }
    std::string_view type_name() const override { return "test::ListPage"; }
    std::string_view widget_name() const override { return "ListPage"; }

  private:
    mirn::toolkit::WidgetBox build() const override {
        auto column = std::make_unique<widget::Column>();
        column->push(block(150.0));
        for (const int item : items) {
            auto row = std::make_unique<widget::Column>();
            row->push(std::make_unique<controls::Button>("remove." + std::to_string(item),
                                                         "Remove…"));
            row->push(block(70.0));
            column->push(std::move(row));
        }
        return column;
    }
};

// A ListPage in its scroll view, shown at its foot, with "remove.5" focused as its press left it.
struct ListAtItsFoot {
    ListPage* page = nullptr;
    widget::Scrollable* view = nullptr;
    std::optional<HandingWindow> window;
    double pressed_top = 0.0;

    ListAtItsFoot() {
        auto made = std::make_unique<ListPage>();
        page = made.get();
        auto scroll = std::make_unique<widget::Scrollable>();
        scroll->with_accessible_id("page");
        scroll->with_child(std::move(made));
        view = scroll.get();
        window.emplace(std::move(scroll));
        window->turn();
        view->scroll_to(view->max_offset());
        window->turn();
        mirn::toolkit::Widget* pressed = with_id(*page, "remove.5");
        window->driver().interaction().focus().focus(*pressed);
        window->turn();
        pressed_top = pressed->get_rect().y0;
    }
};

// An item removed by its own control while the view shows the page's foot shrinks the page by
// its row. The pressed place keeps what took it (the next item's like control, however the
// keyboard is handed to it): the view stands past the page's end, empty there until the person
// scrolls, rather than keeping to the foot and moving every row down by the removed one.
TEST(Driver, AnItemRemovedAtThePagesFootLeavesTheNextItemWhereThePressWas) {
    enum class Heir { Requested, Fallback, Loop };
    const struct {
        const char* name;
        Heir heir;
    } cases[] = {{"the page hands the keyboard on", Heir::Requested},
                 {"the page names the keyboard's place if it finds none", Heir::Fallback},
                 {"the loop hands the keyboard on", Heir::Loop}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListAtItsFoot f;
        ASSERT_GT(f.view->offset().y, 0.0);
        ASSERT_GT(f.pressed_top, 0.0);
        ASSERT_LT(f.pressed_top, ScrolledPage::kWindow.height);
        f.page->items = {1, 2, 3, 4, 6};
        f.page->changed();
        if (c.heir == Heir::Requested) f.window->root().hand_to = "remove.6";
        if (c.heir == Heir::Fallback) f.window->root().fall_back_to = "remove.6";
        f.window->turn();
        mirn::toolkit::Widget* next = with_id(*f.page, "remove.6");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(f.window->driver().interaction().focus().focused(), next);
        EXPECT_DOUBLE_EQ(next->get_rect().y0, f.pressed_top);
        EXPECT_TRUE(f.view->held());

        // Nothing moves while nothing is pressed, nor by a wheel further into the room past the
        // end; the wheel back takes the room away step by step, the page following the hand.
        f.window->turn();
        EXPECT_DOUBLE_EQ(next->get_rect().y0, f.pressed_top);
        f.view->scroll_by(widget::Scrollable::kWheelStep);
        f.window->turn();
        EXPECT_DOUBLE_EQ(next->get_rect().y0, f.pressed_top);
        EXPECT_TRUE(f.view->held());
        const double room = f.view->offset().y - f.view->max_offset();
        for (double top = f.pressed_top; f.view->held();) {
            f.view->scroll_by(-widget::Scrollable::kWheelStep);
            f.window->turn();
            EXPECT_DOUBLE_EQ(next->get_rect().y0, top + widget::Scrollable::kWheelStep);
            top = next->get_rect().y0;
            ASSERT_LT(top, f.pressed_top + room + 2 * widget::Scrollable::kWheelStep);
        }
        EXPECT_LE(f.view->offset().y, f.view->max_offset());
    }
    {
        // A page built anew with little on it (its placeholder while it reads its device
        // again) would leave the window mostly empty: the view keeps to its foot.
        SCOPED_TRACE("most of the page goes with the pressed control");
        ListAtItsFoot f;
        f.page->items = {1, 2};
        f.page->changed();
        f.window->turn();
        EXPECT_FALSE(f.view->held());
        EXPECT_DOUBLE_EQ(f.view->offset().y, f.view->max_offset());
    }
}

// The control that held the keyboard on the earlier visit, come back with the reading of its page
// opened anew, takes the keyboard back only where the person sees it, or where the answer to its
// press is brought into view with it: out of the window, it held the keyboard unseen, and a Space
// pressed it. Otherwise the page's first control in view takes the keyboard.
TEST(Driver, AControlComingBackOutOfViewOnItsPageOpenedAnewDoesNotTakeTheKeyboard) {
    struct Case {
        const char* name;
        int control_after;
        double scrolled;
        std::optional<std::string> answer;
        const char* holder;
    };
    const Case cases[] = {
        {"out of view where the page opens", 3, 300.0, std::nullopt, "top"},
        {"in view where the page opens", 0, 0.0, std::nullopt, "apply"},
        {"out of view with its answer brought into view", 3, 300.0, "Not saved", "apply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arrange = [&](StatePage& page) {
            page.top_control = true;
            page.control_after = c.control_after;
            page.changed();
        };
        StatePage* first = nullptr;
        widget::Scrollable* view = nullptr;
        HandingWindow window(section("page:updates", first, view));
        arrange(*first);
        window.turn();
        view->scroll_to(c.scrolled);
        window.turn();
        Driver& driver = window.driver();
        driver.interaction().focus().focus(*with_id(*first, "apply"));
        window.turn();
        ASSERT_GT(with_id(*first, "apply")->get_rect().y0, 0.0);

        StatePage* other = nullptr;
        window.root().open(section("page:about", other, view));
        other->control_shown = false;
        other->changed();
        window.turn();
        window.turn();
        ASSERT_EQ(driver.interaction().focus().focused(), nullptr);

        StatePage* again = nullptr;
        window.root().open(section("page:updates", again, view));
        arrange(*again);
        again->control_shown = false;
        window.turn();
        again->control_shown = true;
        again->answer = c.answer;
        again->changed();
        window.turn();
        const mirn::toolkit::Widget* holder = driver.interaction().focus().focused();
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder, with_id(*again, c.holder));
        EXPECT_GE(holder->get_rect().y0, 0.0);
        EXPECT_LE(holder->get_rect().y1, ScrolledPage::kWindow.height);
    }
}

// The answer to a press comes wholly into view, even when the control stays in place for it.
TEST(Driver, TheAnswerToAPressComesIntoViewWhole) {
    ScrolledPage f;
    // The control's foot at the foot of the view: the answer under it starts out of sight.
    f.view->scroll_to(f.control()->get_rect().y1 - ScrolledPage::kWindow.height + 4.0);
    f.turn();
    f.page->above = 40.0;
    f.page->answer = "The workspace tool is not installed";
    f.page->changed();
    f.turn();
    const mirn::toolkit::Rect shown = f.view->viewport();
    mirn::toolkit::Widget* answer = nullptr;
    f.page->children_mut([&](mirn::toolkit::Widget& column) {
        column.children_mut([&](mirn::toolkit::Widget& child) {
            if (dynamic_cast<widget::Text*>(&child) != nullptr) answer = &child;
            return mirn::toolkit::Walk::Continue;
        });
        return mirn::toolkit::Walk::Stop;
    });
    ASSERT_NE(answer, nullptr);
    EXPECT_GE(answer->get_rect().y0, shown.y0);
    EXPECT_LE(answer->get_rect().y1, shown.y1);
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
