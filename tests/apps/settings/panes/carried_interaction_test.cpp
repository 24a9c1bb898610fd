// A page built anew while the person is at it: a reading arriving then neither closes a list
// they hold open nor moves its highlight, whatever it changes on the page, and a switch they just
// pressed goes on to be saved or refused.

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "panes/kit/pane.hpp"
#include "support/pane_fixture.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/text.hpp"

namespace settings::testing {
namespace {

using mirn::ui::controls::Dropdown;

// A page of one text, which each reading changes, and one list, whose options a reading may
// change too.
class ReadingPane final : public panes::Pane {
  public:
    void read(std::string text, std::vector<std::string> options) {
        text_ = std::move(text);
        options_ = std::move(options);
        fresh_ = true;
    }

    std::string_view type_name() const override { return "settings::testing::ReadingPane"; }
    std::string_view widget_name() const override { return "ReadingPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext&) override {
        if (std::exchange(fresh_, false)) state_changed();
    }
    mirn::toolkit::WidgetBox view() const override {
        auto column = std::make_unique<mirn::ui::widget::Column>();
        column->push(std::make_unique<mirn::ui::widget::Text>(text_));
        auto list = std::make_unique<Dropdown>(options_, "Balanced");
        list->with_id("mode");
        column->push(std::move(list));
        auto field = mirn::ui::controls::TextInput::from_state(name_);
        field->with_id("name");
        column->push(std::move(field));
        return column;
    }

    std::string text_ = "64%";
    std::vector<std::string> options_ = {"Power Saver", "Balanced", "Performance"};
    bool fresh_ = false;
    mirn::toolkit::LocalState<std::string> name_ =
        mirn::toolkit::LocalState<std::string>::create("Dana Ruiz");
};

template <class Control>
Control* control_of(mirn::toolkit::Widget& root) {
    Control* found = nullptr;
    std::function<void(mirn::toolkit::Widget&)> walk = [&](mirn::toolkit::Widget& widget) {
        if (auto* control = dynamic_cast<Control*>(&widget)) found = control;
        widget.children_mut([&](mirn::toolkit::Widget& child) {
            walk(child);
            return mirn::toolkit::Walk::Continue;
        });
    };
    walk(root);
    return found;
}

Dropdown* list_of(mirn::toolkit::Widget& root) { return control_of<Dropdown>(root); }

mirn::toolkit::Point middle_of(const mirn::toolkit::Widget& widget) {
    const mirn::toolkit::Rect r = widget.get_rect();
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

void click(PaneFixture& fixture, mirn::toolkit::Point at) {
    fixture.driver().handle_event(
        mirn::toolkit::PointerPressed{at, mirn::toolkit::PointerButton::Primary, 1, {}}, 1.0);
    fixture.driver().handle_event(
        mirn::toolkit::PointerReleased{at, mirn::toolkit::PointerButton::Primary, {}}, 1.0);
    fixture.turn();
}

void press(PaneFixture& fixture, mirn::toolkit::Key key) {
    mirn::toolkit::KeyPressed pressed;
    pressed.key = key;
    fixture.driver().handle_event(pressed, 1.0);
    fixture.turn();
}

class CarriedInteraction : public ::testing::Test {
  protected:
    CarriedInteraction() { fixture.turn(); }

    ReadingPane* pane = nullptr;
    PaneFixture fixture{[this](const PaneInputs&) {
                            auto made = std::make_unique<ReadingPane>();
                            pane = made.get();
                            return made;
                        },
                        Section::Power};
};

TEST_F(CarriedInteraction, AnOpenListStaysOpenWhileReadingsRebuildThePage) {
    Dropdown* before = list_of(fixture.pane());
    ASSERT_NE(before, nullptr);
    // The person opens the list with a click and moves its highlight to Performance.
    click(fixture, middle_of(*before));
    ASSERT_TRUE(before->is_open());
    press(fixture, mirn::toolkit::Key::Down);
    ASSERT_EQ(before->highlighted(), std::optional<std::size_t>(2));

    for (const char* charge : {"63%", "62%", "61%"}) {
        pane->read(charge, {"Power Saver", "Balanced", "Performance"});
        fixture.turn();
        Dropdown* now = list_of(fixture.pane());
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, before) << "the page was not built anew";
        EXPECT_TRUE(now->is_open()) << charge;
        EXPECT_TRUE(now->is_focused()) << charge;
        EXPECT_EQ(now->highlighted(), std::optional<std::size_t>(2)) << charge;
        before = now;
    }

    // A list whose options the reading changed is not the one the person opened.
    pane->read("60%", {"Balanced", "Performance"});
    fixture.turn();
    EXPECT_FALSE(list_of(fixture.pane())->is_open());
}

TEST_F(CarriedInteraction, AFieldBeingEditedKeepsItsCaretWhileReadingsRebuildThePage) {
    using mirn::ui::controls::TextInput;
    // The person clicks into the name and moves the caret between the two words.
    click(fixture, middle_of(*control_of<TextInput>(fixture.pane())));
    press(fixture, mirn::toolkit::Key::End);
    for (int i = 0; i < 4; ++i) press(fixture, mirn::toolkit::Key::Left);
    const TextInput* before = control_of<TextInput>(fixture.pane());
    ASSERT_TRUE(before->is_focused());
    ASSERT_EQ(before->cursor(), 5u);

    pane->read("63%", {"Power Saver", "Balanced", "Performance"});
    fixture.turn();
    const TextInput* now = control_of<TextInput>(fixture.pane());
    ASSERT_NE(now, before) << "the page was not built anew";
    EXPECT_TRUE(now->is_focused());
    EXPECT_EQ(now->cursor(), 5u);
}

// A page of one switch, bound to an action of its section, that each reading builds anew.
class SwitchPane final : public panes::Pane {
  public:
    void read() { fresh_ = true; }
    // How often the switch's action made its change: once as the switch queues it (the check of
    // its value), again as the action host carries it out.
    int made() const { return *made_; }

    std::string_view type_name() const override { return "settings::testing::SwitchPane"; }
    std::string_view widget_name() const override { return "SwitchPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext&) override {
        if (std::exchange(fresh_, false)) state_changed();
    }
    mirn::toolkit::WidgetBox view() const override {
        const mirn::actions::Resource section =
            mirn::actions::Resource("settings.section:power", "section", "Power")
                .with_action(mirn::actions::ActionSpec(
                    "set-sync", "set-sync", "",
                    {mirn::actions::ActionParam::boolean("value", "On")},
                    mirn::actions::OperationKind::Effect, std::nullopt,
                    std::make_shared<const mirn::actions::ActionHandler>(
                        [made = made_](const mirn::actions::ActionArgs&) {
                            ++*made;
                            return std::expected<mirn::actions::EncodedAction,
                                                 mirn::actions::ActionError>(
                                mirn::actions::EncodedAction{});
                        })));
        auto page = std::make_unique<mirn::ui::widget::Column>();
        auto toggle = std::make_unique<mirn::ui::controls::Toggle>("Sync calendars");
        toggle->with_id("sync");
        toggle->on_action(*mirn::actions::ActionBinding<bool>::for_spec(
            section, "set-sync",
            std::make_shared<const std::function<mirn::actions::ActionArgs(const bool&)>>(
                [](const bool& on) { return mirn::actions::ActionArgs().with("value", on); })));
        page->push(std::move(toggle));
        return page;
    }

    bool fresh_ = false;
    std::shared_ptr<int> made_ = std::make_shared<int>(0);
};

// The window's sync of the page it is about to leave, made before the action host's turn.
class SyncBeforeLeaving final : public mirn::toolkit::SyncContext {
  public:
    explicit SyncBeforeLeaving(mirn::collab::Document& document) : document_(document) {}
    std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::now();
    }
    mirn::collab::Document& document() const override { return document_; }

  private:
    mirn::collab::Document& document_;
};

// The person turns a switch and opens another page in one burst of input; the window syncs the
// page it leaves before the action host takes the turn's presses, and that sync builds the page
// anew (here a reading changed it; in the window the switch's own value does). The switch's change
// is still carried out, or refused: it went with the old page, which had drawn the switch turned.
TEST(PageBuiltAnew, AfterAPressStillHasThePressCarriedOut) {
    SwitchPane* pane = nullptr;
    PaneFixture fixture{[&](const PaneInputs&) {
                            auto made = std::make_unique<SwitchPane>();
                            pane = made.get();
                            return made;
                        },
                        Section::Power};
    fixture.turn();
    using mirn::ui::controls::Toggle;
    const mirn::toolkit::Point at = middle_of(*control_of<Toggle>(fixture.pane()));
    fixture.driver().handle_event(
        mirn::toolkit::PointerPressed{at, mirn::toolkit::PointerButton::Primary, 1, {}}, 1.0);
    fixture.driver().handle_event(
        mirn::toolkit::PointerReleased{at, mirn::toolkit::PointerButton::Primary, {}}, 1.0);
    const int queued = pane->made();
    ASSERT_EQ(queued, 1) << "the switch queued no change";
    pane->read();
    SyncBeforeLeaving leaving(fixture.document());
    fixture.pane().sync(leaving);
    fixture.turn();
    EXPECT_EQ(pane->made(), queued + 1) << "the press went with the page built anew";
}

}  // namespace
}  // namespace settings::testing
