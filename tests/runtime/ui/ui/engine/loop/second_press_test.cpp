// A second press reaches the control the first one pressed, or nothing: within the double-click
// interval, a click at the same point or a Return or Space that what the first press did would
// carry to another control (a list that re-sorted under the pointer, the keyboard handed on) is
// dropped; the person's own aim (a click elsewhere, Tab) and a press after the interval are not.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/single_child.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/layout/session.hpp"
#include "ui/loop/driver.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/scrollable.hpp"

namespace mirn::ui::loop {
namespace {
// Its own names: the test files are compiled together.
namespace second_press {

using namespace std::chrono_literals;
using mirn::toolkit::Key;

constexpr mirn::toolkit::Size kWindow{300, 300};
constexpr double kRowHeight = 40.0;

// A page of buttons, one a row, built anew from its ids at the sync as a pane's is; each press is
// noted, and may change the ids the page shows ("field:" before an id: a text field).
class ButtonsPage final : public mirn::toolkit::SingleChild {
  public:
    std::vector<std::string> pressed;
    // What a press of the id makes of the page's ids.
    std::function<std::vector<std::string>(std::vector<std::string>, const std::string&)> answer;

    explicit ButtonsPage(std::vector<std::string> ids) : ids_(std::move(ids)) {
        set_child(build());
    }
    std::string_view type_name() const override { return "test::ButtonsPage"; }
    std::string_view widget_name() const override { return "ButtonsPage"; }

    void sync(mirn::toolkit::SyncContext& context) override {
        if (stale_) {
            set_child(build());
            mark_structure_dirty();
            stale_ = false;
        }
        SingleChild::sync(context);
    }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override {
        auto* session = layout::Session::find(context);
        if (session == nullptr) return {};
        const mirn::toolkit::LayoutNode inner = child()->build_layout(context);
        node_ = session->add_node(layout::Style{}, std::span(&inner, 1));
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

  private:
    mirn::toolkit::WidgetBox build() {
        auto column = std::make_unique<widget::Column>();
        for (const std::string& id : ids_) {
            layout::Style style;
            style.height = layout::Dimension::points(kRowHeight);
            style.shrink = 0.0;
            auto slot = std::make_unique<widget::Container>(style);
            if (id.starts_with("field:")) {
                auto field = std::make_unique<controls::TextInput>();
                field->with_id(id.substr(6));
                slot->with_child(std::move(field));
            } else {
                auto button = std::make_unique<controls::Button>(id, "Press " + id);
                button->on_invoke([this, id] {
                    pressed.push_back(id);
                    if (!answer) return;
                    ids_ = answer(ids_, id);
                    stale_ = true;
                });
                slot->with_child(std::move(button));
            }
            column->push(std::move(slot));
        }
        return column;
    }

    std::vector<std::string> ids_;
    bool stale_ = false;
    mirn::toolkit::LayoutNode node_;
};

mirn::toolkit::Widget* with_id(mirn::toolkit::Widget& root, std::string_view id) {
    if (root.id() == std::optional<std::string_view>(id)) return &root;
    mirn::toolkit::Widget* found = nullptr;
    root.children_mut([&](mirn::toolkit::Widget& child) {
        found = with_id(child, id);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

// The page in a scroll view with the window's driver, on a clock the test moves.
struct Window {
    std::unique_ptr<Driver> driver;
    ButtonsPage* page = nullptr;
    Clock::time_point start = Clock::now();

    explicit Window(std::vector<std::string> ids) {
        auto made = std::make_unique<ButtonsPage>(std::move(ids));
        page = made.get();
        auto view = std::make_unique<widget::Scrollable>();
        view->with_accessible_id("page");
        view->with_child(std::move(made));
        driver = std::make_unique<Driver>(std::move(view), theme::Theme::light());
        turn(0ms);
    }
    void turn(std::chrono::milliseconds at) {
        driver->sync(start + at);
        driver->layout(kWindow, 1.0);
    }
    mirn::toolkit::Point centre_of(std::string_view id) {
        mirn::toolkit::Widget* control = with_id(driver->root(), id);
        EXPECT_NE(control, nullptr) << id;
        if (control == nullptr) return {};
        const mirn::toolkit::Rect r = control->get_rect();
        return {(r.x0 + r.x1) / 2.0, (r.y0 + r.y1) / 2.0};
    }
    void click(mirn::toolkit::Point at, std::chrono::milliseconds when) {
        driver->handle_event(mirn::toolkit::PointerPressed{at}, 1.0, start + when);
        driver->handle_event(mirn::toolkit::PointerReleased{at}, 1.0, start + when + 60ms);
    }
    void key(Key key, std::chrono::milliseconds when) {
        const char32_t typed = key == Key::Space ? U' ' : 0;
        driver->handle_event(mirn::toolkit::KeyPressed{key, typed, 0, {}, false}, 1.0,
                             start + when);
        if (typed != 0) {
            driver->handle_event(mirn::toolkit::TextEntered{" "}, 1.0, start + when);
        }
        driver->handle_event(mirn::toolkit::KeyReleased{key, typed, 0, {}}, 1.0,
                             start + when + 60ms);
    }
    void focus(std::string_view id) {
        mirn::toolkit::Widget* control = with_id(driver->root(), id);
        ASSERT_NE(control, nullptr) << id;
        driver->interaction().focus().focus(*control);
    }
    std::string focused() const {
        const mirn::toolkit::Widget* holder = driver->interaction().focus().focused();
        return holder == nullptr ? std::string() : std::string(holder->id().value_or("?"));
    }
};

// Cancelling a job drops it from the list: the next job's Cancel moves up into its place.
std::vector<std::string> without(std::vector<std::string> ids, const std::string& pressed) {
    std::erase(ids, pressed);
    return ids;
}

using Pressed = std::vector<std::string>;

TEST(SecondPress, AClickAtThePlaceOfAPressThatMovedTheListPressesNothing) {
    Window w({"cancel-1", "cancel-2", "cancel-3", "refresh"});
    w.page->answer = without;
    const mirn::toolkit::Point at = w.centre_of("cancel-1");
    w.click(at, 0ms);
    // The list is read again a turn later: the next job's Cancel stands under the pointer.
    w.turn(50ms);
    ASSERT_EQ(w.centre_of("cancel-2").y, at.y);
    // The second click of a double click, a pixel or two off.
    w.click({at.x + 2.0, at.y - 1.0}, 150ms);
    w.turn(250ms);
    EXPECT_EQ(w.page->pressed, Pressed({"cancel-1"}));
    // The person aims elsewhere meanwhile: that is their press.
    w.click(w.centre_of("refresh"), 300ms);
    w.turn(400ms);
    EXPECT_EQ(w.page->pressed, Pressed({"cancel-1", "refresh"}));
    // A click at the place once the interval passed presses what stands there.
    w.click(at, 1000ms);
    w.turn(1100ms);
    EXPECT_EQ(w.page->pressed, Pressed({"cancel-1", "refresh", "cancel-2"}));
}

TEST(SecondPress, ADoubleClickOnAControlThatStaysPressesItTwice) {
    Window w({"louder", "quieter"});
    const mirn::toolkit::Point at = w.centre_of("louder");
    w.click(at, 0ms);
    w.turn(50ms);
    w.click(at, 150ms);
    w.turn(250ms);
    EXPECT_EQ(w.page->pressed, Pressed({"louder", "louder"}));
}

// "Remove printer" goes with its press and the keyboard is handed on: the second click of a double
// click lands on the bare page where it stood, which would take the keyboard into the scroll view,
// where nothing tells it. It presses nothing; a click there after the interval is the person's.
TEST(SecondPress, AClickWhereThePressedControlWentLeavesTheKeyboardWithItsHeir) {
    Window w({"switch", "confirm"});
    w.page->answer = without;
    const mirn::toolkit::Point at = w.centre_of("confirm");
    w.click(at, 0ms);
    w.turn(50ms);
    ASSERT_EQ(w.focused(), "switch");
    w.click(at, 150ms);
    w.turn(250ms);
    EXPECT_EQ(w.focused(), "switch");
    w.click(at, 1000ms);
    w.turn(1100ms);
    EXPECT_EQ(w.driver->interaction().focus().focused(), &w.driver->root());
    EXPECT_EQ(w.page->pressed, Pressed({"confirm"}));
}

// "Confirm" goes with its press and the keyboard is handed on to the switch above it (the page's
// first control) when the answer comes, a while after the press: a Return or Space the person
// sent after the first, before they could see where the keyboard went, is dropped, with the
// space it would type; one after the interval presses the new holder.
TEST(SecondPress, AKeyAfterAPressThatHandedTheKeyboardOnPressesNothingWithinTheInterval) {
    for (const Key key : {Key::Enter, Key::Space}) {
        SCOPED_TRACE(key == Key::Enter ? "Return" : "Space");
        Window w({"switch", "confirm"});
        w.page->answer = without;
        w.focus("confirm");
        w.key(key, 0ms);
        w.turn(400ms);
        ASSERT_EQ(w.focused(), "switch");
        w.key(key, 600ms);
        w.turn(700ms);
        EXPECT_EQ(w.page->pressed, Pressed({"confirm"}));
        w.key(key, 1000ms);
        w.turn(1100ms);
        EXPECT_EQ(w.page->pressed, Pressed({"confirm", "switch"}));
    }
    // Handed to a field, the dropped Space types nothing there.
    Window w({"field:name", "add"});
    w.page->answer = [](std::vector<std::string> ids, const std::string&) {
        ids.erase(ids.begin() + 1);
        return ids;
    };
    w.focus("add");
    w.key(Key::Space, 0ms);
    w.turn(100ms);
    ASSERT_EQ(w.focused(), "name");
    w.key(Key::Space, 200ms);
    w.turn(300ms);
    const auto node = w.driver->interaction().focus().focused()->accessibility();
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->value.value_or("?"), "");
}

// The person's own move of the keyboard is their aim: Return, Tab, Return presses both.
TEST(SecondPress, TheKeyboardMovedByThePersonPressesWhereTheyMovedIt) {
    Window w({"a", "b"});
    w.focus("a");
    w.key(Key::Enter, 0ms);
    w.driver->handle_event(mirn::toolkit::KeyPressed{Key::Tab, 0, 0, {}, false}, 1.0,
                           w.start + 80ms);
    w.key(Key::Enter, 160ms);
    EXPECT_EQ(w.page->pressed, Pressed({"a", "b"}));
}

}  // namespace second_press
}  // namespace
}  // namespace mirn::ui::loop
