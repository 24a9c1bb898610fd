// A press that opens a form gives its first field the keyboard; a press that asks a question gives
// its way back the keyboard; a question that goes hands the keyboard back to what stands in its
// place. The pane base and the window loop do it for every page: the pane below only marks its
// controls through the view builders.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "panes/kit/pane.hpp"
#include "toolkit/single_child.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/focus/focus_request.hpp"
#include "ui/layout/session.hpp"
#include "ui/loop/driver.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/keyboard_landings.hpp"

namespace settings::testing {
namespace {
// Its own names: the test files are compiled together.
namespace keyboard_landing {

using mirn::ui::controls::Button;
using mirn::ui::controls::TextInput;

enum class Shown { plain, question, form };

// "Remove…" asks a question beside it (the pressed control stays, now confirming), "Add" opens a
// form above it, as the pages do.
class AskingPane final : public panes::Pane {
  public:
    void show(Shown shown) {
        shown_ = shown;
        fresh_ = true;
    }
    std::string_view type_name() const override { return "settings::testing::AskingPane"; }
    std::string_view widget_name() const override { return "AskingPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext&) override {
        if (std::exchange(fresh_, false)) state_changed();
    }
    mirn::toolkit::WidgetBox view() const override {
        auto column = std::make_unique<mirn::ui::widget::Column>();
        column->push(std::make_unique<mirn::ui::widget::Text>("Printers"));
        if (shown_ == Shown::form) {
            auto name = TextInput::local();
            name->with_id("name");
            column->push(first_field(std::move(name)));
            auto uri = TextInput::local();
            uri->with_id("uri");
            column->push(std::move(uri));
        }
        column->push(std::make_unique<Button>("add", "Add"));
        if (shown_ == Shown::question) {
            column->push(way_back(std::make_unique<Button>("keep", "Keep printer")));
        }
        column->push(std::make_unique<Button>(
            "remove", shown_ == Shown::question ? "Confirm remove" : "Remove\u2026"));
        return column;
    }

    Shown shown_ = Shown::plain;
    bool fresh_ = false;
};

// The window: a control outside the page (the sidebar's place) above the page, and the root
// hands on what the page asks, as the application does.
class Window final : public mirn::toolkit::SingleChild, public mirn::ui::focus::FocusRequester {
  public:
    explicit Window(std::unique_ptr<AskingPane> pane) : pane_(pane.get()) {
        auto column = std::make_unique<mirn::ui::widget::Column>();
        column->push(std::make_unique<Button>("sidebar", "Network"));
        column->push(std::move(pane));
        set_child(std::move(column));
    }
    std::string_view type_name() const override { return "settings::testing::Window"; }
    std::string_view widget_name() const override { return "Window"; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override {
        auto* session = mirn::ui::layout::Session::find(context);
        if (session == nullptr) return {};
        const mirn::toolkit::LayoutNode inner = child()->build_layout(context);
        mirn::ui::layout::Style style;
        style.width = mirn::ui::layout::Dimension::percent(100);
        node_ = session->add_node(style, std::span(&inner, 1));
        session->register_widget(node_, *this);
        built_ = true;
        return node_;
    }
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override {
        const auto* session = mirn::ui::layout::Session::find(layout);
        rect_ = session->place(node_, origin);
        child()->apply_layout(layout, {rect_.x0, rect_.y0});
    }
    mirn::toolkit::Widget* take_focus_request() override { return pane_->take_focus_request(); }
    mirn::toolkit::Widget* take_focus_fallback() override { return pane_->take_focus_fallback(); }

  private:
    AskingPane* pane_;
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

struct Page {
    AskingPane* pane = nullptr;
    std::unique_ptr<mirn::ui::loop::Driver> driver;

    Page() {
        auto made = std::make_unique<AskingPane>();
        pane = made.get();
        driver = std::make_unique<mirn::ui::loop::Driver>(std::make_unique<Window>(std::move(made)),
                                                          mirn::ui::theme::Theme::light());
        turn();
    }
    void turn() {
        driver->sync(std::chrono::steady_clock::now());
        driver->layout({480, 400}, 1.0);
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

TEST(KeyboardLanding, WhatAPressOpensTakesTheKeyboardFromThePage) {
    struct Case {
        std::string name;
        std::string pressed;
        Shown opened;
        std::string holder;
    };
    const Case cases[] = {
        {"a question: its way back, not the confirming press", "remove", Shown::question, "keep"},
        {"a form: its first field", "add", Shown::form, "name"},
        {"the keyboard is elsewhere: it stays there", "sidebar", Shown::question, "sidebar"},
        {"nothing new to land on: the pressed control keeps it", "add", Shown::plain, "add"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.focus(c.pressed);
        page.pane->show(c.opened);
        page.turn();
        EXPECT_EQ(page.focused(), c.holder);
    }
}

TEST(KeyboardLanding, AQuestionTakesTheKeyboardOnceAndHandsItBackAsItGoes) {
    Page page;
    page.focus("remove");
    page.pane->show(Shown::question);
    page.turn();
    ASSERT_EQ(page.focused(), "keep");
    // Built again for another reason, the question leaves the keyboard where the person put it.
    page.focus("remove");
    page.pane->show(Shown::question);
    page.turn();
    EXPECT_EQ(page.focused(), "remove");
    // Kept: the way back goes, and the keyboard goes to what stands in its place.
    page.focus("keep");
    page.pane->show(Shown::plain);
    page.turn();
    EXPECT_EQ(page.focused(), "remove");
}

}  // namespace keyboard_landing
}  // namespace
}  // namespace settings::testing
