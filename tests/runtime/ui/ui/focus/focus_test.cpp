#include "ui/focus/focus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/harness.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/shortcut_recorder.hpp"
#include "ui/controls/slider.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/focus/focus_order.hpp"
#include "ui/focus/tab_group.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/widget/text.hpp"
#include "toolkit/single_child.hpp"

namespace mirn::ui::focus {
namespace {

using mirn::toolkit::Key;
using testing::Harness;

// A page of every kind of control, with a label, a disabled field and a disabled button Tab must
// pass over.
struct Page {
    std::vector<mirn::toolkit::Widget*> focusable;  // in tree order
    controls::TextInput* disabled = nullptr;
    controls::Button* grey = nullptr;
    int presses = 0;

    std::unique_ptr<widget::Column> build() {
        auto column = std::make_unique<widget::Column>();
        column->with_spacing(8).with_padding(layout::Edges::all(16));
        auto add = [&](auto widget, bool takes_focus) {
            if (takes_focus) focusable.push_back(widget.get());
            return widget;
        };
        auto button = std::make_unique<controls::Button>("apply", "Apply");
        button->on_invoke([this] { ++presses; });
        column->push(add(std::move(button), true));
        column->push(std::make_unique<widget::Text>("Not focusable"));
        column->push(add(std::make_unique<controls::Toggle>("Wi-Fi"), true));
        auto gone_grey = std::make_unique<controls::Button>("remove", "Remove");
        gone_grey->set_enabled(false);
        grey = gone_grey.get();
        column->push(add(std::move(gone_grey), false));
        auto row = std::make_unique<widget::Row>();
        row->push(
            add(std::make_unique<controls::Slider>("Volume", controls::SliderRange{0, 1, 0.1}, 0.5),
                true));
        auto field = controls::TextInput::local();
        field->set_disabled(true);
        disabled = field.get();
        row->push(add(std::move(field), false));
        column->push(std::move(row));
        column->push(add(std::make_unique<controls::TextInput>(), true));
        column->push(
            add(std::make_unique<controls::Dropdown>(std::vector<std::string>{"A", "B"}), true));
        column->push(add(std::make_unique<controls::ShortcutRecorder>("keys", "Ctrl+K"), true));
        return column;
    }
};

TEST(Focus, TabVisitsEveryFocusableControlOnceInTreeOrder) {
    Page page;
    Harness h(page.build());
    const std::size_t n = page.focusable.size();
    ASSERT_EQ(focus_order(h.root()), page.focusable);

    std::vector<mirn::toolkit::Widget*> visited;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(h.key(Key::Tab), mirn::toolkit::EventFlow::Consumed);
        visited.push_back(h.interaction().focus().focused());
        // Exactly one widget says it has focus.
        for (mirn::toolkit::Widget* w : page.focusable)
            EXPECT_EQ(w->is_focused(), w == visited.back());
    }
    EXPECT_EQ(visited, page.focusable);
    EXPECT_FALSE(page.disabled->is_focused());

    // Round again from the first, and backwards with Shift+Tab.
    h.key(Key::Tab);
    EXPECT_EQ(h.interaction().focus().focused(), page.focusable.front());
    h.key(Key::Tab, {.shift = true});
    EXPECT_EQ(h.interaction().focus().focused(), page.focusable.back());
    h.key(Key::Tab, {.shift = true});
    EXPECT_EQ(h.interaction().focus().focused(), page.focusable[n - 2]);
    // Ctrl+Tab belongs to the window, not to focus traversal.
    EXPECT_EQ(h.key(Key::Tab, {.control = true}), mirn::toolkit::EventFlow::Ignored);
    EXPECT_EQ(h.interaction().focus().focused(), page.focusable[n - 2]);
    // A disabled control left holding the keyboard (nothing else on its page could) is no stop,
    // but Tab and Shift+Tab go on from its place.
    for (const bool backward : {false, true}) {
        h.interaction().focus().focus(*page.grey);
        h.key(Key::Tab, {.shift = backward});
        EXPECT_EQ(h.interaction().focus().focused(), page.focusable[backward ? 1 : 2]);
    }
}

TEST(Focus, SpaceAndEnterActivateTheFocusedControl) {
    Page page;
    Harness h(page.build());
    h.key(Key::Tab);
    ASSERT_EQ(h.interaction().focus().focused(), page.focusable.front());
    struct Case {
        const char* name;
        mirn::toolkit::KeyPressed key;
        int presses;
    };
    const Case cases[] = {
        {"space", {Key::Space, U' ', ' ', {}, false}, 1},
        {"enter", {Key::Enter, 0, 0, {}, false}, 2},
        {"held space repeating", {Key::Space, U' ', ' ', {}, true}, 2},
        {"ctrl+enter", {Key::Enter, 0, 0, {.control = true}, false}, 2},
        {"shift+space", {Key::Space, U' ', ' ', {.shift = true}, false}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.send(c.key);
        EXPECT_EQ(page.presses, c.presses);
    }
    // A field takes Space as text; nothing is activated. (Given the keyboard from outside, it
    // takes a key only once a second press could no longer be meant for the control pressed.)
    auto* field = page.focusable[3];
    h.interaction().focus().focus(*field);
    h.advance(std::chrono::seconds(1));
    h.type(" ");
    EXPECT_EQ(page.presses, 2);
    EXPECT_EQ(dynamic_cast<controls::TextInput&>(*field).text(), " ");
}

TEST(Focus, RevealsTheControlItMovesTo) {
    auto list = std::make_unique<widget::Column>();
    list->with_spacing(8);
    std::vector<controls::Button*> buttons;
    for (int i = 0; i < 30; ++i) {
        auto b = std::make_unique<controls::Button>("b" + std::to_string(i), "Button");
        buttons.push_back(b.get());
        list->push(std::move(b));
    }
    auto scroll = std::make_unique<widget::Scrollable>();
    widget::Scrollable* view = scroll.get();
    scroll->with_child(std::move(list));
    Harness h(std::move(scroll), {300, 200});
    ASSERT_EQ(view->offset().y, 0.0);
    // The scroll view shows no ring and has no name: no Tab stop. Its buttons are.
    // The loop lays out after each turn, so each reveal sees where the last one scrolled to.
    for (int i = 0; i < 12; ++i) {
        h.key(Key::Tab);
        h.turn();
    }
    EXPECT_EQ(h.interaction().focus().focused(), buttons[11]);
    const mirn::toolkit::Rect shown = buttons[11]->get_rect();
    EXPECT_GT(view->offset().y, 0.0);
    EXPECT_GE(shown.y0, view->get_rect().y0);
    EXPECT_LE(shown.y1, view->get_rect().y1);
    // Backwards to the start of the list brings the view back up.
    for (int i = 0; i < 11; ++i) {
        h.key(Key::Tab, {.shift = true});
        h.turn();
    }
    EXPECT_EQ(h.interaction().focus().focused(), buttons[0]);
    EXPECT_EQ(view->offset().y, 0.0);
    EXPECT_EQ(std::ranges::count(focus_order(h.root()), view), 0);
}

TEST(Focus, ForgetsAControlThatLeftTheTree) {
    auto scroll = std::make_unique<widget::Scrollable>();
    widget::Scrollable* view = scroll.get();
    auto button = std::make_unique<controls::Button>("gone", "Gone");
    controls::Button* gone = button.get();
    scroll->with_child(std::move(button));
    Harness h(std::move(scroll));
    h.click(*gone);
    ASSERT_EQ(h.interaction().focus().focused(), gone);
    // The page is rebuilt without it; the next layout drops it from focus.
    view->with_child(std::make_unique<controls::Button>("new", "New"));
    h.turn();
    EXPECT_EQ(h.interaction().focus().focused(), nullptr);
    EXPECT_EQ(h.key(Key::Space, {}, U' '), mirn::toolkit::EventFlow::Ignored);
}

TEST(Focus, ARebuiltControlKeepsTheFocus) {
    // A page rebuilt for any reason (a switch flipped, a service answered) makes new widgets;
    // the one with the focused control's id takes the focus, so the next Tab goes on from it.
    const auto page = [](std::vector<controls::Button*>& made) {
        auto column = std::make_unique<widget::Column>();
        for (const char* id : {"first", "second", "third"}) {
            auto button = std::make_unique<controls::Button>(id, id);
            made.push_back(button.get());
            column->push(std::move(button));
        }
        return column;
    };
    std::vector<controls::Button*> old_page;
    auto scroll = std::make_unique<widget::Scrollable>();
    widget::Scrollable* view = scroll.get();
    scroll->with_child(page(old_page));
    Harness h(std::move(scroll));
    h.key(Key::Tab);
    h.key(Key::Tab);
    ASSERT_EQ(h.interaction().focus().focused(), old_page[1]);

    std::vector<controls::Button*> new_page;
    view->with_child(page(new_page));
    h.turn();
    EXPECT_EQ(h.interaction().focus().focused(), new_page[1]);
    EXPECT_TRUE(new_page[1]->is_focused());
    h.key(Key::Tab);
    EXPECT_EQ(h.interaction().focus().focused(), new_page[2]);
}

TEST(Focus, AControlBuiltAgainAfterAPlaceholderTakesTheFocusBack) {
    // A page that reads its device again shows a placeholder first: the focused control comes
    // back a turn later and takes the focus; after a press meanwhile it does not.
    const auto page = [](controls::Button*& made) {
        auto button = std::make_unique<controls::Button>("apply", "Apply");
        made = button.get();
        return button;
    };
    controls::Button* old_button = nullptr;
    auto scroll = std::make_unique<widget::Scrollable>();
    widget::Scrollable* view = scroll.get();
    scroll->with_child(page(old_button));
    Harness h(std::move(scroll));
    h.click(*old_button);
    ASSERT_EQ(h.interaction().focus().focused(), old_button);

    view->with_child(std::make_unique<widget::Text>("Reading…"));
    h.turn();
    EXPECT_EQ(h.interaction().focus().focused(), nullptr);
    controls::Button* rebuilt = nullptr;
    view->with_child(page(rebuilt));
    h.turn();
    EXPECT_EQ(h.interaction().focus().focused(), rebuilt);
    EXPECT_TRUE(rebuilt->is_focused());

    view->with_child(std::make_unique<widget::Text>("Reading…"));
    h.turn();
    h.key(Key::Escape);
    view->with_child(page(rebuilt));
    h.turn();
    EXPECT_EQ(h.interaction().focus().focused(), nullptr);
}

// Rows among which arrows move, one Tab stop entered at the row `entry` names.
class RowGroup final : public mirn::toolkit::SingleChild, public TabGroup {
  public:
    RowGroup(std::unique_ptr<widget::Column> rows, mirn::toolkit::Widget** entry)
        : entry_(entry) {
        set_child(std::move(rows));
    }
    std::string_view type_name() const override { return "test::RowGroup"; }
    std::string_view widget_name() const override { return "RowGroup"; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override {
        return child()->build_layout(context);
    }
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override {
        child()->apply_layout(layout, origin);
        rect_ = child()->get_rect();
    }
    mirn::toolkit::Widget* tab_entry() override { return *entry_; }

  private:
    mirn::toolkit::Widget** entry_;
};

TEST(Focus, AGroupOfRowsIsOneTabStopEnteredAtItsEntry) {
    std::vector<mirn::toolkit::Widget*> rows;
    mirn::toolkit::Widget* entry = nullptr;
    auto column = std::make_unique<widget::Column>();
    auto search = controls::TextInput::local();
    mirn::toolkit::Widget* before = search.get();
    column->push(std::move(search));
    auto list = std::make_unique<widget::Column>();
    for (const char* name : {"Network", "Bluetooth", "Sound", "Power"}) {
        auto row = std::make_unique<controls::Button>(name, name);
        rows.push_back(row.get());
        list->push(std::move(row));
    }
    column->push(std::make_unique<RowGroup>(std::move(list), &entry));
    auto page = std::make_unique<controls::Button>("apply", "Apply");
    mirn::toolkit::Widget* after = page.get();
    column->push(std::move(page));
    Harness h(std::move(column));
    Focus& focus = h.interaction().focus();

    struct Case {
        const char* name;
        mirn::toolkit::Widget* entry;    // the group's entry
        mirn::toolkit::Widget* from;     // focused before the key
        bool backward;
        mirn::toolkit::Widget* expected;
    };
    const Case cases[] = {
        {"Tab enters at the entry, not the first row", rows[2], before, false, rows[2]},
        {"Shift+Tab from the page enters at the entry", rows[2], after, true, rows[2]},
        {"Tab leaves from any row to the page", rows[2], rows[1], false, after},
        {"Shift+Tab leaves from any row to the field", rows[2], rows[3], true, before},
        {"a group without an entry is passed over", nullptr, before, false, after},
    };
    for (const Case& c : cases) {
        entry = c.entry;
        focus.focus(*c.from);
        h.key(Key::Tab, {.shift = c.backward});
        EXPECT_EQ(focus.focused(), c.expected) << c.name;
    }
    // Every row still takes the keyboard when asked for by id or by the arrows.
    EXPECT_EQ(focus_order(h.root()).size(), rows.size() + 2);
}

TEST(Focus, WithNothingFocusableTabDoesNothing) {
    auto column = std::make_unique<widget::Column>();
    column->push(std::make_unique<widget::Text>("Only text"));
    Harness h(std::move(column));
    EXPECT_EQ(h.key(Key::Tab), mirn::toolkit::EventFlow::Consumed);
    EXPECT_EQ(h.interaction().focus().focused(), nullptr);
}

}  // namespace
}  // namespace mirn::ui::focus
