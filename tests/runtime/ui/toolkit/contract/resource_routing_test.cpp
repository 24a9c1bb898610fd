/*
 * Tests how a Widget's base defaults route resource operations down to its children, using
 * FakeWidget trees whose nodes give scripted outcomes. Invoke asks children in order and stops at
 * the first that handles or fails, and it never passes Configuration operations down. The v2 form
 * reports the same result as a ResultOutcome. Start takes the first child answer other than
 * not_handled; failing that, it falls back to an invoke pass whose outcome becomes a start
 * outcome. Poll returns the first child outcome that is present.
 */
#include <gtest/gtest.h>

#include "fake_widget.hpp"

namespace mirn::toolkit {
namespace {

using mirn::actions::InvocationId;
using mirn::actions::OperationKind;
using mirn::actions::ResultRecord;
using testing::fake;
using testing::FakeWidget;

// One operation name and payload serve every case, since the fakes answer without reading them.
constexpr std::string_view kName = "settings.display-operation";
constexpr std::string_view kPayload = R"({"SetBrightness":{"value":0.5}})";

std::unique_ptr<FakeWidget> two_children() {
    auto parent = fake("pane");
    parent->add(fake("first")).add(fake("second"));
    return parent;
}

TEST(ResourceRouting, InvokeNeverHandsConfigurationToChildren) {
    struct Case {
        const char* name;
        OperationKind kind;
        InvokeOutcome expected;
        int child_calls;
        int grandchild_calls;
    };
    // A cast value of 7 routes like Effect, so only Configuration itself is held back from
    // children.
    const Case cases[] = {
        {"configuration", OperationKind::Configuration, InvokeOutcome::not_handled(), 0, 0},
        {"effect", OperationKind::Effect, InvokeOutcome::handled(), 1, 1},
        {"navigation", OperationKind::Navigation, InvokeOutcome::handled(), 1, 1},
        {"a byte above navigation", static_cast<OperationKind>(7), InvokeOutcome::handled(), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // pane -> root child (defaults) -> control that handles everything it is given.
        auto pane = fake("pane");
        pane->add(fake("root"));
        pane->child(0).add(fake("control"));
        // Only the grandchild is scripted and the root child keeps the defaults, so a handled
        // answer can only arrive by forwarding through both levels.
        pane->child(0).child(0).invoke_answer = InvokeOutcome::handled();

        EXPECT_EQ(pane->invoke_resource_operation(c.kind, kName, kPayload, {}), c.expected);
        EXPECT_EQ(pane->child(0).invoke_calls, c.child_calls);
        EXPECT_EQ(pane->child(0).child(0).invoke_calls, c.grandchild_calls);
    }
}

TEST(ResourceRouting, InvokeStopsAtTheFirstChildThatHandlesOrFails) {
    struct Case {
        const char* name;
        InvokeOutcome first;
        InvokeOutcome second;
        InvokeOutcome expected;
        int second_calls;
        ResultOutcome expected_v2;
    };
    // "first fails" shows that a failure ends the search: the second child would handle the
    // operation but is never asked, and v2 carries the failure message.
    const Case cases[] = {
        {"first handles", InvokeOutcome::handled(), InvokeOutcome::failed("x"),
         InvokeOutcome::handled(), 0, ResultOutcome::completed({})},
        {"first fails", InvokeOutcome::failed("output is no longer available"),
         InvokeOutcome::handled(), InvokeOutcome::failed("output is no longer available"), 0,
         ResultOutcome::failed("output is no longer available")},
        {"first declines", InvokeOutcome::not_handled(), InvokeOutcome::handled(),
         InvokeOutcome::handled(), 1, ResultOutcome::completed({})},
        {"both decline", InvokeOutcome::not_handled(), InvokeOutcome::not_handled(),
         InvokeOutcome::not_handled(), 1, ResultOutcome::not_handled()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pane = two_children();
        pane->child(0).invoke_answer = c.first;
        pane->child(1).invoke_answer = c.second;
        EXPECT_EQ(pane->invoke_resource_operation(OperationKind::Effect, kName, kPayload, {}),
                  c.expected);
        // Checked before the v2 call, which routes the operation again.
        EXPECT_EQ(pane->child(1).invoke_calls, c.second_calls);
        EXPECT_EQ(pane->invoke_resource_operation_v2(OperationKind::Effect, kName, kPayload, {}),
                  c.expected_v2);
    }
}

TEST(ResourceRouting, StartTakesTheFirstAnswerAndFallsBackToTheInvokePass) {
    struct Case {
        const char* name;
        StartOutcome first_start;
        std::optional<InvokeOutcome> second_invoke;  // what the invoke pass finds
        StartOutcome expected;
        int second_start_calls;
    };
    // When no child starts the operation, a handled invoke becomes completed with an empty
    // ResultRecord, and a failed invoke keeps its message.
    const Case cases[] = {
        {"first pending", StartOutcome::pending(), std::nullopt, StartOutcome::pending(), 0},
        {"first fails", StartOutcome::failed("busy"), std::nullopt, StartOutcome::failed("busy"),
         0},
        {"first completes", StartOutcome::completed({}), std::nullopt, StartOutcome::completed({}),
         0},
        {"nobody starts, second handles on invoke", StartOutcome::not_handled(),
         InvokeOutcome::handled(), StartOutcome::completed(ResultRecord{}), 1},
        {"nobody starts, second fails on invoke", StartOutcome::not_handled(),
         InvokeOutcome::failed("bad payload"), StartOutcome::failed("bad payload"), 1},
        {"nobody takes it", StartOutcome::not_handled(), InvokeOutcome::not_handled(),
         StartOutcome::not_handled(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pane = two_children();
        pane->child(0).start_answer = c.first_start;
        // Child 0 declines on invoke, so in the fallback cases only child 1's invoke answer can
        // decide the outcome.
        pane->child(0).invoke_answer = InvokeOutcome::not_handled();
        // Child 1 declines to start, so its start_calls shows whether the start pass reached it.
        pane->child(1).start_answer = StartOutcome::not_handled();
        if (c.second_invoke) pane->child(1).invoke_answer = *c.second_invoke;

        EXPECT_EQ(pane->start_resource_operation({}, OperationKind::Effect, kName, kPayload, {}),
                  c.expected);
        EXPECT_EQ(pane->child(1).start_calls, c.second_start_calls);
    }
}

TEST(ResourceRouting, StartWithDocumentRunsThreePassesOverADefaultTree) {
    // Only the grandchild takes the operation, and only on the invoke pass.
    auto pane = fake("pane");
    pane->add(fake("view"));
    pane->child(0).add(fake("button"));
    FakeWidget& button = pane->child(0).child(0);
    button.invoke_answer = InvokeOutcome::handled();

    InvocationId id;
    id.bytes[0] = 0xAB;
    EXPECT_EQ(pane->start_resource_operation_with_document(id, OperationKind::Effect, kName,
                                                           kPayload, {}),
              StartOutcome::completed({}));
    // Asserted as at least one call, because the test pins only that both the start and invoke
    // passes reached the button.
    EXPECT_GE(button.start_calls, 1);
    EXPECT_GE(button.invoke_calls, 1);
}

TEST(ResourceRouting, PollAnswersTheFirstPresentOutcome) {
    InvocationId id;
    id.bytes[15] = 1;
    auto pane = two_children();
    // A present but empty optional: child 0 answers "no outcome", and the search moves on to child
    // 1.
    pane->child(0).poll_answer = std::optional<PollOutcome>();
    pane->child(1).poll_answer = PollOutcome::failed(id, "device_local_operation_failed", "no");
    EXPECT_EQ(pane->poll_resource_operation(id, false, {}),
              PollOutcome::failed(id, "device_local_operation_failed", "no"));

    auto silent = two_children();
    // Unscripted children defer to the base, and the whole tree yields no outcome, even when
    // cancelling.
    EXPECT_EQ(silent->poll_resource_operation(id, true, {}), std::nullopt);
}

}  // namespace
}  // namespace mirn::toolkit
