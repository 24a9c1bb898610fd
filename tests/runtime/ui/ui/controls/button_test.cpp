/*
 * Checks Button's contract as a control: an invoke handler makes it publish one control resource
 * whose nullary effect action encodes the button id as a JSON string. An invoke operation sent
 * through a parent page reaches that handler only when the operation name, kind and id all match.
 * The enabled state combines the button's own flag with its binding's availability. The cursor and
 * tooltip follow a half-open hit box, and a press counts only when it is released on the button.
 * The helpers build a button that counts its presses and dispatch an operation with default
 * context, so each test varies only the kind, name and payload.
 */
#include "ui/controls/button.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/harness.hpp"
#include "ui/widget/column.hpp"

namespace mirn::ui::controls {
namespace {

using mirn::toolkit::StartOutcome;

// Stub availability that gives the same answer for every resource and action pair, so a test can
// switch a button's binding to unavailable.
class Availability final : public mirn::toolkit::ActionAvailability {
  public:
    explicit Availability(bool available) : available_(available) {}
    bool is_available(std::string_view, std::string_view) const override { return available_; }

  private:
    bool available_;
};

// The handler captures presses by reference, so the counter must outlive the returned button.
std::unique_ptr<Button> privacy_button(int& presses) {
    auto button =
        std::make_unique<Button>("open-workspace-privacy", "Open current workspace access");
    button->on_invoke([&presses] { ++presses; });
    return button;
}

// The first and last arguments are default-constructed, so only the kind, operation name and
// payload decide how the widget tree routes the call.
StartOutcome invoke(mirn::toolkit::Widget& widget, actions::OperationKind kind,
                    std::string_view name, std::string_view payload) {
    return widget.start_resource_operation_with_document({}, kind, name, payload, {});
}

TEST(Button, OnInvokeExposesOneControlResourceWithANullaryInvokeAction) {
    int presses = 0;
    auto button = privacy_button(presses);
    const auto resources = button->resources();
    ASSERT_EQ(resources.size(), 1U);
    const actions::Resource& r = resources.front();
    // The resource id is the kind, a colon and the button id: "mirn.control" + ":" +
    // "open-workspace-privacy".
    EXPECT_EQ(r.id(), "mirn.control:open-workspace-privacy");
    EXPECT_EQ(r.kind(), "mirn.control");
    EXPECT_EQ(r.label(), "Open current workspace access");
    ASSERT_EQ(r.actions().size(), 1U);
    const actions::ActionSpec& invoke_action = r.actions().front();
    EXPECT_EQ(invoke_action.id(), "invoke");
    EXPECT_EQ(invoke_action.label(), "Open current workspace access");
    EXPECT_EQ(invoke_action.kind(), actions::OperationKind::Effect);
    EXPECT_EQ(invoke_action.operation_name(), "mirn.ui.control.invoke");
    EXPECT_TRUE(invoke_action.params().empty());
    // Encoding with no arguments gives the invoke operation name and the button id quoted as a
    // JSON string literal. This is the same payload the handler matches when an operation is
    // dispatched.
    const auto encoded = invoke_action.build_json(actions::ActionArgs{});
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->operation, "mirn.ui.control.invoke");
    EXPECT_EQ(encoded->payload, "\"open-workspace-privacy\"");
    EXPECT_TRUE(button->has_action_control_bindings());
    EXPECT_EQ(button->resource_operation_handlers().count("mirn.ui.control.invoke"), 1U);

    // Automation reaches it by id; its accessible name may differ from its label.
    button->with_accessible_name("Workspace access");
    // The accessible label follows with_accessible_name, but the node id and the binding target
    // stay the button id. Automation addressing therefore does not change when the label does.
    const auto node = button->accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->label, "Workspace access");
    EXPECT_EQ(node->id, "open-workspace-privacy");
    const auto bindings = button->control_action_bindings();
    ASSERT_EQ(bindings.size(), 1U);
    EXPECT_EQ(bindings.front().target,
              mirn::toolkit::BindingTarget(mirn::toolkit::TextTarget{"open-workspace-privacy"}));
}

TEST(Button, OnInvokeTwiceKeepsOnlyTheSecondHandler) {
    int first = 0;
    int second = 0;
    auto button = privacy_button(first);
    // A second on_invoke replaces the first handler instead of adding one: there is still one
    // resource, and a dispatch runs only the new handler.
    button->on_invoke([&second] { ++second; });
    EXPECT_EQ(button->resources().size(), 1U);
    EXPECT_EQ(invoke(*button, actions::OperationKind::Effect, "mirn.ui.control.invoke",
                     "\"open-workspace-privacy\"")
                  .state,
              StartOutcome::State::Completed);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(Button, InvokeOperationReachesTheButtonThroughItsPage) {
    collab::Document doc;
    int presses = 0;
    auto page = std::make_unique<widget::Column>();
    auto other = std::make_unique<Button>("other", "Other");
    other->on_invoke([] {});
    page->push(std::move(other));
    auto button = std::make_unique<Button>("settings.network.refresh", "Refresh",
                                           ControlDocument(doc).key("network.refresh"));
    button->on_invoke([&presses] { ++presses; });
    Button* target = button.get();
    page->push(std::move(button));

    // The cases run in order against one shared counter, so each expected presses value is
    // cumulative. It is 1 after the first match, 2 after the padded match, and stays 2 after every
    // rejected case.
    struct Case {
        const char* name;
        actions::OperationKind kind;
        std::string_view operation;
        std::string_view payload;
        StartOutcome::State state;
        int presses;
    };
    // Whitespace around the JSON string is tolerated. An unquoted id, an id that no button has,
    // another operation name or the Configuration kind all give NotHandled rather than Failed.
    const Case cases[] = {
        {"its own id", actions::OperationKind::Effect, "mirn.ui.control.invoke",
         "\"settings.network.refresh\"", StartOutcome::State::Completed, 1},
        {"its id with spaces around", actions::OperationKind::Effect, "mirn.ui.control.invoke",
         " \"settings.network.refresh\" ", StartOutcome::State::Completed, 2},
        {"another id", actions::OperationKind::Effect, "mirn.ui.control.invoke", "\"missing\"",
         StartOutcome::State::NotHandled, 2},
        {"not JSON", actions::OperationKind::Effect, "mirn.ui.control.invoke",
         "settings.network.refresh", StartOutcome::State::NotHandled, 2},
        {"another operation", actions::OperationKind::Effect, "settings.open-pane",
         "\"settings.network.refresh\"", StartOutcome::State::NotHandled, 2},
        {"configuration kind", actions::OperationKind::Configuration, "mirn.ui.control.invoke",
         "\"settings.network.refresh\"", StartOutcome::State::NotHandled, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(invoke(*page, c.kind, c.operation, c.payload).state, c.state);
        EXPECT_EQ(presses, c.presses);
    }
    // After the invocations, the key the button was built with reads true.
    EXPECT_EQ(ControlDocument(doc).key("network.refresh").read_bool(), true);

    // With its binding unavailable, the same matching request is Failed with kControlUnavailable
    // rather than NotHandled. The handler does not run, so presses stays at 2.
    target->refresh_control_action_availability(Availability(false));
    const StartOutcome refused = invoke(*page, actions::OperationKind::Effect,
                                        "mirn.ui.control.invoke", "\"settings.network.refresh\"");
    EXPECT_EQ(refused.state, StartOutcome::State::Failed);
    EXPECT_EQ(refused.message, kControlUnavailable);
    EXPECT_EQ(presses, 2);
}

TEST(Button, EnabledOnlyWithItsFlagAndAnAvailableBinding) {
    struct Case {
        const char* name;
        bool flag;
        std::optional<bool> available;  // none: no binding
        bool enabled;
    };
    // A button is enabled only when its flag is set and, if it has a binding, that binding is
    // available. It stays focusable either way, and a Click from a person succeeds exactly when it
    // is enabled.
    const Case cases[] = {
        {"no binding", true, std::nullopt, true},
        {"no binding, flag cleared", false, std::nullopt, false},
        {"available binding", true, true, true},
        {"unavailable binding", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int presses = 0;
        Button button("b", "Apply");
        // Only cases with a value install an invoke handler, and they refresh availability after
        // installing it.
        if (c.available) {
            button.on_invoke([&presses] { ++presses; });
            button.refresh_control_action_availability(Availability(*c.available));
        }
        button.set_enabled(c.flag);
        EXPECT_EQ(button.is_enabled(), c.enabled);
        EXPECT_TRUE(button.is_focusable());
        EXPECT_EQ(button.perform_action(mirn::toolkit::WidgetAction::Click, {},
                                        mirn::toolkit::ActionOrigin::Person),
                  c.enabled);
    }
}

TEST(Button, PointerShapeAndTooltipFollowTheHalfOpenBox) {
    int presses = 0;
    auto page = std::make_unique<widget::Column>();
    auto button = privacy_button(presses);
    button->with_tooltip("Opens the workspace tool");
    Button* b = button.get();
    auto silent = std::make_unique<Button>("silent", "Silent");
    silent->with_tooltip("");
    Button* s = silent.get();
    page->push(std::move(button));
    page->push(std::move(silent));
    testing::Harness h(std::move(page));
    const mirn::toolkit::Rect r = b->get_rect();
    ASSERT_GT(r.width(), 0.0);

    struct Case {
        const char* name;
        mirn::toolkit::Point at;
        bool inside;
    };
    // The box is half-open: x0 and y0 are inside, while x1 and y1 are outside. A NaN coordinate
    // fails every comparison, so it counts as outside.
    const Case cases[] = {
        {"left edge", {r.x0, r.y0 + 5}, true},
        {"top edge", {r.x0 + 5, r.y0}, true},
        {"middle", {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}, true},
        {"right edge", {r.x1, r.y0 + 5}, false},
        {"bottom edge", {r.x0 + 5, r.y1}, false},
        {"not a number", {std::nan(""), r.y0 + 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b->cursor_at(c.at),
                  c.inside ? std::optional(mirn::toolkit::kCursorPointingHand) : std::nullopt);
        const auto tip = b->tooltip_at(c.at);
        EXPECT_EQ(tip.has_value(), c.inside);
        if (tip) {
            // The tooltip hit carries the whole button rectangle together with the text, not the
            // pointer position.
            EXPECT_EQ(*tip, (mirn::toolkit::TooltipHit{r, "Opens the workspace tool"}));
        }
    }
    // An empty tooltip string produces no tooltip, even at the button's centre.
    EXPECT_EQ(s->tooltip_at(testing::Harness::centre(*s)), std::nullopt);
    // A disabled button still shows the pointing hand.
    b->set_enabled(false);
    EXPECT_EQ(b->cursor_at(testing::Harness::centre(*b)), mirn::toolkit::kCursorPointingHand);
}

TEST(Button, PressCountsWhereItEnds) {
    int presses = 0;
    auto page = std::make_unique<widget::Column>();
    auto button = privacy_button(presses);
    Button* b = button.get();
    page->push(std::move(button));
    // A button bound to a section's action queues that action's invocation on each press.
    actions::Resource section("settings.updates", "section", "Updates");
    section = std::move(section).with_action(actions::ActionSpec(
        "check", "Check for updates", "", {}, actions::OperationKind::Effect, std::nullopt,
        std::make_shared<const actions::ActionHandler>([](const actions::ActionArgs&) {
            return std::expected<actions::EncodedAction, actions::ActionError>(
                actions::EncodedAction{});
        })));
    auto check = std::make_unique<Button>("settings.updates.check", "Check");
    // This button gets no invoke handler of its own; it is bound to the section's "check" action.
    check->on_action(*actions::ActionBinding<actions::Unit>::unit_for(section, "check"));
    Button* c = check.get();
    page->push(std::move(check));
    testing::Harness h(std::move(page));

    // A full click runs the handler once and also gives the button focus.
    h.click(*b);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(h.interaction().focus().focused(), b);
    // Pressed inside, released outside: cancelled.
    h.press(testing::Harness::centre(*b));
    EXPECT_TRUE(b->pressed());
    h.release({b->get_rect().x1 + 40, b->get_rect().y1 + 40});
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(b->pressed());
    // Its own invoke action is what its handler does: nothing is queued to run it again.
    EXPECT_FALSE(b->take_control_invocation().has_value());

    h.click(*c);
    h.press(testing::Harness::centre(*c));
    h.release({0, 0});
    // The click on c queues one invocation, and the later press released at the origin is expected
    // to add none. The queue is taken from the harness root, and one take empties it.
    const auto invocation = h.root().take_control_invocation();
    ASSERT_TRUE(invocation.has_value());
    EXPECT_EQ(invocation->resource, "settings.updates");
    EXPECT_EQ(invocation->action, "check");
    EXPECT_FALSE(h.root().take_control_invocation().has_value());
}

}  // namespace
}  // namespace mirn::ui::controls
