// The answer to a press stands by the control pressed, never above the page, and nothing under
// the pointer moves for it: the placement itself, and a pane on the Pane base whose device
// refuses every press, in a scroll view as the window shows a page.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panes/kit/answer_place.hpp"
#include "panes/kit/operation_inbox.hpp"
#include "panes/kit/pane.hpp"
#include "payloads/command_of.hpp"
#include "preferences/control_doc.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/spec_builders.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/scrollable.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::testing {
namespace {
// Its own names: the test files are compiled together.
namespace answer_place {

namespace ma = mirn::actions;
using actions::PowerOperation;
using mirn::toolkit::Rect;
using mirn::ui::controls::Button;
using mirn::ui::controls::Toggle;
using panes::AnswerSide;

// The names of a page's nodes in order: the id where a node has one, else its label.
std::vector<std::string> names_in_order(const mirn::toolkit::Widget& page) {
    std::vector<std::string> names;
    for (const auto& node : page_nodes(page)) {
        names.push_back(node.id && !node.id->empty() ? *node.id : node.label);
    }
    return names;
}

WidgetBox toggle(std::string id) {
    auto made = std::make_unique<Toggle>("switch");
    made->with_id(std::move(id));
    return made;
}

// The shapes pages hold controls in, and where an answer to one of them goes.
TEST(AnswerPlace, AnAnswerStandsByTheBlockOfItsControlInsideTheNearestColumn) {
    const auto rows_card = [] {
        WidgetList rows;
        rows.push_back(labeled_row("First", toggle("first")));
        rows.push_back(labeled_row("Second", toggle("second")));
        return card("Card", card_column(std::move(rows)));
    };
    const auto block_card = [] {
        WidgetList rows;
        rows.push_back(labeled_block("First", toggle("first")));
        rows.push_back(labeled_row("Second", toggle("second")));
        return card("Card", card_column(std::move(rows)));
    };
    const auto buttons_card = [] {
        auto buttons = std::make_unique<mirn::ui::widget::Row>();
        buttons->push(std::make_unique<Button>("first", "One"));
        buttons->push(std::make_unique<Button>("second", "Two"));
        WidgetList rows;
        rows.push_back(std::move(buttons));
        rows.push_back(hint_text("After"));
        return card("Card", card_column(std::move(rows)));
    };
    // The control is the card's own action, beside its title.
    const auto action_card = [] {
        WidgetList rows;
        rows.push_back(hint_text("About"));
        return card_with_action("Card", std::make_unique<Button>("first", "Act"),
                                card_column(std::move(rows)));
    };
    struct Case {
        const char* name;
        std::function<WidgetBox()> page;
        AnswerSide side;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"under a labelled row", rows_card, AnswerSide::Below,
         {"First", "first", "Answer", "Second", "second"}},
        {"over a labelled row", rows_card, AnswerSide::Above,
         {"Answer", "First", "first", "Second", "second"}},
        {"under the control of a labelled block", block_card, AnswerSide::Below,
         {"First", "first", "Answer", "Second", "second"}},
        {"under the whole row of buttons", buttons_card, AnswerSide::Below,
         {"first", "second", "Answer", "After"}},
        {"in its card, heading the body, under the card's own action", action_card,
         AnswerSide::Below, {"first", "Answer", "About"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetBox page = c.page();
        WidgetBox answer = hint_text("Answer");
        ASSERT_TRUE(panes::place_by_control(*page, "first", answer, c.side));
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(names_in_order(*page), c.expected);
    }
    WidgetBox page = rows_card();
    WidgetBox answer = hint_text("Answer");
    EXPECT_FALSE(panes::place_by_control(*page, "gone", answer));
    EXPECT_NE(answer, nullptr) << "an answer with no place is left with the caller";
}

// A page of cards, each with two switches bound to actions whose operation the device refuses.
constexpr std::string_view kAnswersResource = "test.answers";
constexpr std::string_view kRefusal = "the device refused it";
constexpr int kCards = 8;

std::string switch_id(int card, int row) { return fmt::format("answers.switch_{}_{}", card, row); }
std::string action_of(int card, int row) { return fmt::format("switch-{}-{}", card, row); }
// The first card's two switches are bound to one action, as two controls of one setting are.
constexpr int kSharedCard = 0;
std::string bound_action_of(int card, int row) {
    return action_of(card, card == kSharedCard ? 0 : row);
}

// The requests a pane keeps unanswered while the test holds them, to answer them in the order
// the test chooses.
struct HeldRequests {
    bool holding = false;
    std::vector<std::string> keys;
    // Answered when the pane next syncs: a key, refused or carried out.
    std::vector<std::pair<std::string, bool>> answering;
};

ma::Resource answers_resource() {
    ma::Resource resource{std::string(kAnswersResource), "settings.section", "Answers"};
    auto closure = [](const ma::ActionArgs& args) {
        const PowerOperation op =
            actions::power::SetAutoSuspend{args.boolean("value").value_or(false)};
        return actions::encode_fixed_operation(op, actions::command_of<PowerOperation>());
    };
    for (int card = 0; card < kCards; ++card) {
        for (int row = 0; row < 2; ++row) {
            resource = std::move(resource).with_action(actions::param_action_spec(
                action_of(card, row), "Switch", "On or off", ma::OperationKind::Effect,
                std::string(actions::command_of<PowerOperation>()),
                {ma::ActionParam::boolean("value", "Whether it is on")}, closure));
        }
    }
    return resource;
}

class RefusingPane final : public panes::Pane {
  public:
    explicit RefusingPane(const PaneInputs& inputs, HeldRequests* held = nullptr) : held_(held) {
        inbox_.attach_requests(*inputs.operation_requests);
        inbox_.attach_status(*inputs.operation_status);
    }
    std::string_view type_name() const override { return "settings::testing::RefusingPane"; }
    std::string_view widget_name() const override { return "RefusingPane"; }
    std::vector<ma::Resource> resources() const override { return {answers_resource()}; }

  private:
    void sync_state(mirn::toolkit::SyncContext&) override {
        inbox_.collect();
        while (auto request = inbox_.next()) {
            if (held_ != nullptr && held_->holding) {
                held_->keys.push_back(request->key);
            } else {
                inbox_.answer(request->key, DeviceLocalOutcome::failure(std::string(kRefusal)));
            }
        }
        if (held_ == nullptr) return;
        for (const auto& [key, refused] : std::exchange(held_->answering, {})) {
            inbox_.answer(key, refused ? DeviceLocalOutcome::failure(std::string(kRefusal))
                                       : DeviceLocalOutcome::success("Done."));
        }
    }
    mirn::toolkit::WidgetBox view() const override {
        mirn::ui::controls::ControlDocument doc(document());
        const ma::Resource resource = answers_resource();
        WidgetList cards;
        for (int at = 0; at < kCards; ++at) {
            WidgetList rows;
            for (int row = 0; row < 2; ++row) {
                auto made = std::make_unique<Toggle>("Switch", doc.key(switch_id(at, row)));
                made->with_id(switch_id(at, row));
                if (auto binding =
                        actions::switch_binding_by_id(resource, bound_action_of(at, row))) {
                    made->on_action(std::move(*binding));
                }
                rows.push_back(labeled_row(fmt::format("Switch {} {}", at, row), std::move(made)));
            }
            cards.push_back(card(fmt::format("Card {}", at), card_column(std::move(rows))));
        }
        return page_column(std::move(cards));
    }

    panes::OperationInbox<PowerOperation> inbox_;
    HeldRequests* held_;
};

class PressAnswers : public ::testing::Test {
  protected:
    PressAnswers()
        : fixture_(
              [this](const PaneInputs& in) {
                  // The window shows a page in a scroll view that outlives the page.
                  auto view = std::make_unique<mirn::ui::widget::Scrollable>();
                  view->with_accessible_id("content");
                  view->with_child(std::make_unique<RefusingPane>(in, &held_));
                  view_ = view.get();
                  return view;
              },
              Section::Power) {
        fixture_.settle();
    }

    std::optional<mirn::toolkit::AccessibilityNode> node(const std::string& id) {
        return node_with_id(fixture_.driver().root(), id);
    }
    Rect box(const std::string& id) {
        const auto found = node(id);
        return found ? found->bounds : Rect{};
    }
    // Every switch's box.
    std::vector<Rect> switches() {
        std::vector<Rect> boxes;
        for (int card = 0; card < kCards; ++card) {
            for (int row = 0; row < 2; ++row) boxes.push_back(box(switch_id(card, row)));
        }
        return boxes;
    }
    // The boxes of the page's texts that say the refusal.
    std::vector<Rect> answers() {
        std::vector<Rect> found;
        for (const auto& n : page_nodes(fixture_.driver().root())) {
            if (n.role == mirn::toolkit::Role::Text &&
                n.label.find(kRefusal) != std::string::npos) {
                found.push_back(n.bounds);
            }
        }
        return found;
    }
    void press(const std::string& id) {
        const auto pressed = fixture_.activate(id, "click");
        ASSERT_NE(pressed.state, mirn::ui::host::OutcomeState::Failed)
            << pressed.message.value_or("");
        fixture_.settle();
    }
    bool in_window(const Rect& r) const {
        return r.y0 >= view_->viewport().y0 && r.y1 <= view_->viewport().y1;
    }

    HeldRequests held_;
    mirn::ui::widget::Scrollable* view_ = nullptr;
    PaneFixture fixture_;
};

// Refused, a switch keeps its place, and so does everything above it; the refusal stands right
// under its row, in the window. Pressed again, another switch below keeps its place though the
// first answer above it goes while the view shows the top of the page.
TEST_F(PressAnswers, ARefusalStandsUnderThePressedSwitchAndNothingAboveItMoves) {
    const std::vector<Rect> before = switches();
    press(switch_id(1, 0));
    ASSERT_EQ(answers().size(), 1U) << "said once";
    const Rect answer = answers().front();
    const Rect pressed = box(switch_id(1, 0));
    EXPECT_EQ(pressed, before[2]);
    EXPECT_GE(answer.y0, pressed.y1);
    EXPECT_LT(answer.y1, box(switch_id(1, 1)).y0) << "between the pressed row and the next";
    EXPECT_TRUE(in_window(answer));
    EXPECT_EQ(box(switch_id(0, 0)), before[0]);
    EXPECT_EQ(box(switch_id(0, 1)), before[1]);
    EXPECT_EQ(view_->offset().y, 0.0);
    fixture_.save_frame("press_answer_under_switch");

    // The second press lands where the person sees the switch: it must not move away.
    const Rect second = box(switch_id(2, 1));
    press(switch_id(2, 1));
    ASSERT_EQ(answers().size(), 1U);
    EXPECT_EQ(box(switch_id(2, 1)), second);
    EXPECT_GE(answers().front().y0, second.y1);
    EXPECT_TRUE(in_window(answers().front()));
}

// At the window's foot the refusal stands over the switch's row, which stays where it was
// pressed: under it, the answer would be out of sight. It takes no room there: the row above
// stays too, where the person's next press may aim.
TEST_F(PressAnswers, AtTheWindowsFootTheRefusalStandsOverTheSwitchWhichStays) {
    const std::string id = switch_id(6, 1);
    const Rect at_first = box(id);
    // The switch's foot 10 points over the view's, which ends at the window's padding.
    const double foot = view_->viewport().y1 - 10.0;
    ASSERT_GT(at_first.y1, foot) << "below the window before the view scrolls";
    view_->scroll_to(view_->offset().y + at_first.y1 - foot);
    fixture_.turn();
    const Rect before = box(id);
    const Rect above = box(switch_id(6, 0));
    ASSERT_NEAR(before.y1, foot, 0.5);
    press(id);
    ASSERT_EQ(answers().size(), 1U);
    const Rect answer = answers().front();
    EXPECT_EQ(box(id), before);
    EXPECT_EQ(box(switch_id(6, 0)), above) << "the row above was pushed up";
    EXPECT_LE(answer.y1, before.y0);
    EXPECT_GT(answer.y1, before.y0 - 24.0) << "not right over the pressed row";
    EXPECT_TRUE(in_window(answer));
    fixture_.save_frame("press_answer_at_window_foot");
}

// Two switches of one setting are two presses: the first one's refusal, come after the second
// was pressed, stands under the first switch, which it answers, not under the one pressed last.
TEST_F(PressAnswers, EachPressOfOneActionIsAnsweredByItsOwnControl) {
    const std::string first = switch_id(kSharedCard, 0);
    const std::string second = switch_id(kSharedCard, 1);
    // Clicked by the person, the second waits for the first to be answered.
    held_.holding = true;
    for (const std::string& id : {first, second}) {
        const Rect at = box(id);
        const mirn::toolkit::Point middle{(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2};
        auto& loop = fixture_.driver();
        loop.handle_event(mirn::toolkit::PointerMoved{middle, {}}, 1.0);
        loop.handle_event(mirn::toolkit::PointerPressed{
                              middle, mirn::toolkit::PointerButton::Primary, 1, {}},
                          1.0);
        loop.handle_event(
            mirn::toolkit::PointerReleased{middle, mirn::toolkit::PointerButton::Primary, {}},
            1.0);
        for (int turns = 0; turns < 20 && held_.keys.empty(); ++turns) fixture_.turn();
    }
    ASSERT_EQ(held_.keys.size(), 1U) << "the second press waits for the first";
    // The first refused, the second is dropped behind it, unsaved.
    held_.holding = false;
    held_.answering = {{held_.keys[0], true}};
    fixture_.settle();
    ASSERT_EQ(answers().size(), 1U) << "said once";
    const Rect answer = answers().front();
    EXPECT_GE(answer.y0, box(first).y1);
    EXPECT_LT(answer.y1, box(second).y0) << "said under the switch pressed last";
}

}  // namespace answer_place
}  // namespace
}  // namespace settings::testing
