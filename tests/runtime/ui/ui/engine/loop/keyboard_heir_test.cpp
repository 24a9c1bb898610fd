// The keyboard always has a holder: when the focused control goes with a page built anew, the
// loop hands the keyboard to the control now standing in its place, else to the next one, else
// to the page's first; a disabled control takes it only when nothing enabled is left, so that the
// keyboard still has a holder.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/single_child.hpp"
#include "ui/controls/button.hpp"
#include "ui/focus/focus_request.hpp"
#include "ui/layout/session.hpp"
#include "ui/loop/driver.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/widget/text.hpp"

namespace mirn::ui::loop {
namespace {
// Its own names: the test files are compiled together.
namespace keyboard_heir {

constexpr mirn::toolkit::Size kWindow{300, 300};
constexpr double kRowHeight = 40.0;

// One row of the page: a button by its id ("-" before the id: disabled), or a line of text
// ("text:" and the words).
using Rows = std::vector<std::string>;

// A page built anew from its rows at the sync, as a pane's is; every row as high as the next.
class RowsPage final : public mirn::toolkit::SingleChild {
  public:
    explicit RowsPage(Rows rows) : rows_(std::move(rows)) { set_child(build()); }
    std::string_view type_name() const override { return "test::RowsPage"; }
    std::string_view widget_name() const override { return "RowsPage"; }

    void show(Rows rows) {
        rows_ = std::move(rows);
        stale_ = true;
    }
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
    mirn::toolkit::WidgetBox build() const {
        auto column = std::make_unique<widget::Column>();
        for (const std::string& row : rows_) {
            layout::Style style;
            style.height = layout::Dimension::points(kRowHeight);
            style.shrink = 0.0;
            auto slot = std::make_unique<widget::Container>(style);
            if (row.starts_with("text:")) {
                slot->with_child(std::make_unique<widget::Text>(row.substr(5)));
            } else {
                const bool disabled = row.starts_with('-');
                const std::string id = disabled ? row.substr(1) : row;
                auto button = std::make_unique<controls::Button>(id, "Press " + id);
                button->set_enabled(!disabled);
                slot->with_child(std::move(button));
            }
            column->push(std::move(slot));
        }
        return column;
    }

    Rows rows_;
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

// The window's root as the application's is: it gives the keyboard to the control its page
// names once nothing, or only a stand-in, holds it.
class NamingRoot final : public mirn::toolkit::SingleChild, public focus::FocusRequester {
  public:
    std::optional<std::string> if_lost_to;

    explicit NamingRoot(mirn::toolkit::WidgetBox view) { set_child(std::move(view)); }
    std::string_view type_name() const override { return "test::NamingRoot"; }
    std::string_view widget_name() const override { return "NamingRoot"; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override {
        auto* session = layout::Session::find(context);
        if (session == nullptr) return {};
        const mirn::toolkit::LayoutNode inner = child()->build_layout(context);
        layout::Style style;
        style.width = layout::Dimension::percent(100);
        style.height = layout::Dimension::percent(100);
        node_ = session->add_node(style, std::span(&inner, 1));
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
    mirn::toolkit::Widget* take_focus_request() override { return nullptr; }
    mirn::toolkit::Widget* take_focus_fallback() override;

  private:
    mirn::toolkit::LayoutNode node_;
};

mirn::toolkit::Widget* NamingRoot::take_focus_fallback() {
    if (!if_lost_to) return nullptr;
    mirn::toolkit::Widget* named = with_id(*this, *if_lost_to);
    if (named != nullptr) if_lost_to.reset();
    return named;
}

// The page in a scroll view, with the window's driver.
struct Window {
    std::unique_ptr<Driver> driver;
    RowsPage* page = nullptr;
    NamingRoot* root = nullptr;

    explicit Window(Rows rows) {
        auto made = std::make_unique<RowsPage>(std::move(rows));
        page = made.get();
        auto view = std::make_unique<widget::Scrollable>();
        view->with_accessible_id("page");
        view->with_child(std::move(made));
        auto naming = std::make_unique<NamingRoot>(std::move(view));
        root = naming.get();
        driver = std::make_unique<Driver>(std::move(naming), theme::Theme::light());
        turn();
    }
    void turn() {
        driver->sync(Clock::now());
        driver->layout(kWindow, 1.0);
    }
    void focus(std::string_view id) {
        mirn::toolkit::Widget* control = with_id(*page, id);
        ASSERT_NE(control, nullptr) << id;
        driver->interaction().focus().focus(*control);
    }
    // The id of the control holding the keyboard; empty when none does.
    std::string focused() const {
        const mirn::toolkit::Widget* holder = driver->interaction().focus().focused();
        if (holder == nullptr) return {};
        EXPECT_TRUE(holder->is_focused());
        return std::string(holder->id().value_or("?"));
    }
};

TEST(KeyboardHeir, TheControlThatWentHandsTheKeyboardOn) {
    struct Case {
        std::string name;
        Rows before;
        std::string focused;
        Rows after;
        std::string holder;  // empty: nothing holds the keyboard
    };
    const Case cases[] = {
        {"a way back stands where the press was",
         {"a", "remove", "c"}, "remove", {"a", "keep", "confirm", "c"}, "keep"},
        {"the next row moves up into its place",
         {"a", "remove", "c", "d"}, "remove", {"a", "c", "d"}, "c"},
        {"an answer stands in its place: the next control after it",
         {"a", "remove", "c"}, "remove", {"a", "text:Removed.", "c"}, "c"},
        {"the last control went: the page's first",
         {"a", "b", "remove"}, "remove", {"a", "b", "text:Removed."}, "a"},
        {"a disabled control in its place is passed over",
         {"a", "remove", "c"}, "remove", {"a", "-remove-other", "c"}, "c"},
        {"a disabled successor of the same id is passed over",
         {"a", "remove", "c"}, "remove", {"a", "-remove", "c"}, "c"},
        {"only disabled controls are left: the one in its place holds it",
         {"remove"}, "remove", {"-a", "-b"}, "a"},
        {"every control went disabled (its service stopped): it keeps the keyboard",
         {"a", "remove", "c"}, "remove", {"-a", "-remove", "-c"}, "remove"},
        {"a long form closed, its opener disabled with it: the next after the form",
         {"a", "setup", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "save", "next"},
         "setup", {"a", "-setup", "next"}, "next"},
        {"the next after a form closed lies out of the window: its opener, disabled, keeps it",
         {"a", "setup", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "save", "next"},
         "setup", {"a", "-setup", "b", "c", "d", "e", "f", "g", "next"}, "setup"},
        {"a placeholder with no control leaves the keyboard waiting",
         {"a", "apply"}, "apply", {"text:Reading…"}, ""},
        {"a rebuilt control of the same id keeps the keyboard",
         {"a", "apply", "c"}, "apply", {"text:Saved.", "a", "apply", "c"}, "apply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.before);
        w.focus(c.focused);
        w.page->show(c.after);
        w.turn();
        EXPECT_EQ(w.focused(), c.holder);
    }
}

// The control a stand-in took the keyboard for takes it back when it is built again (a page
// that read its device again), unless the person pressed something meanwhile.
TEST(KeyboardHeir, TheControlThatComesBackTakesTheKeyboardBackFromItsStandIn) {
    {
        Window w({"a", "apply", "c"});
        w.focus("apply");
        w.page->show({"a", "c"});
        w.turn();
        ASSERT_EQ(w.focused(), "c");
        w.page->show({"a", "apply", "c"});
        w.turn();
        EXPECT_EQ(w.focused(), "apply");
    }
    {
        Window w({"a", "apply", "c"});
        w.focus("apply");
        w.page->show({"a", "c"});
        w.turn();
        ASSERT_EQ(w.focused(), "c");
        w.driver->handle_event(mirn::toolkit::KeyPressed{mirn::toolkit::Key::Escape, 0, 0, {},
                                                         false},
                               1.0);
        w.page->show({"a", "apply", "c"});
        w.turn();
        EXPECT_EQ(w.focused(), "c");
    }
}

// A page that names where the keyboard goes once its reading is done overrules the stand-in the
// loop chose the moment the control went; a stand-in the person moved from it leaves alone.
TEST(KeyboardHeir, APageThatNamesWhereTheKeyboardGoesOverrulesTheStandIn) {
    Window w({"a", "remove-office", "remove-photo", "find"});
    w.focus("remove-office");
    w.page->show({"a", "remove-photo", "find"});
    w.turn();
    ASSERT_EQ(w.focused(), "remove-photo");
    w.page->show({"a", "make-default", "remove-photo", "find"});
    w.turn();
    ASSERT_EQ(w.focused(), "remove-photo");
    w.root->if_lost_to = "find";
    w.driver->invalidate();
    w.turn();
    EXPECT_EQ(w.focused(), "find");

    Window moved({"a", "remove", "c", "d"});
    moved.focus("remove");
    moved.page->show({"a", "c", "d"});
    moved.turn();
    ASSERT_EQ(moved.focused(), "c");
    moved.driver->handle_event(
        mirn::toolkit::KeyPressed{mirn::toolkit::Key::Tab, 0, 0, {}, false}, 1.0);
    ASSERT_EQ(moved.focused(), "d");
    moved.root->if_lost_to = "a";
    moved.driver->invalidate();
    moved.turn();
    EXPECT_EQ(moved.focused(), "d");
}

}  // namespace keyboard_heir
}  // namespace
}  // namespace mirn::ui::loop
