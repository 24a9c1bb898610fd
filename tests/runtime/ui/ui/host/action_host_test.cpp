/*
 * Tests ActionHost, which takes requests from outside callers (invoke, dispatch, start_operation,
 * activate, poll, cancel) and changes queued by page controls, sends them either to the widget
 * tree through a Turn or to a RegistryDispatcher over a document, and keeps each outcome under an
 * invocation id. The fixture wires a FakeRoot, a settings registry over a test Document and a host
 * whose ids count up from 1, so outcomes can be compared as fixed JSON text. Pending outcomes move
 * on only when poll_pending is called, once per simulated turn. Outcomes are kept per caller set
 * through set_caller, and a poll hands an outcome over. Later tests swap in a collab::Document
 * registry whose action can answer later.
 */
#include "ui/host/action_host.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "actions/action_binding.hpp"
#include "actions/executor.hpp"
#include "actions/later_answer.hpp"
#include "collab/document.hpp"
#include "fake_app.hpp"
#include "json/json.hpp"
#include "ui/host/invocation_id.hpp"
#include "ui/host/vocabulary.hpp"

namespace mirn::ui::host {
namespace {

using testing::Document;
using testing::FakePane;
using testing::FakeRoot;

// Ids 00..01, 00..02, ... so answers can be compared as text.
ActionHost::IdSource counting_ids() {
    // The counter lives in the lambda, so each IdSource made by counting_ids starts again from 1.
    return
        [next = std::uint16_t{0}]() mutable -> std::expected<actions::InvocationId, std::string> {
            // Incrementing before use makes the first id 1, which is the "…0001" the expected JSON
            // below spells out.
            ++next;
            actions::InvocationId id;
            // The count is stored big-endian in the last two bytes, so id 1 prints as 31 zeros
            // followed by "1".
            id.bytes[14] = static_cast<std::uint8_t>(next >> 8);
            id.bytes[15] = static_cast<std::uint8_t>(next & 0xff);
            return id;
        };
}

// Each test gets a fresh root, document, registry and host, so invocation ids and kept outcomes
// start over per test.
class ActionHostTest : public ::testing::Test {
  protected:
    FakeRoot root;
    Document document;
    actions::ActionRegistry<Document> registry = testing::make_registry();
    actions::LocalTransport transport;
    // These bytes match the "ab01" actor text given to the host, which is what the tree later sees
    // as the caller's actor id.
    std::vector<std::uint8_t> actor{0xab, 0x01};
    RegistryDispatcher<Document> dispatcher{registry, document, transport, actor};
    ActionHost host{"io.mirn.settings", "ab01", counting_ids()};

    // The null third member is the frame saver; SaveFrameHandsTheLoopANewFile shows that
    // save_frame fails with this Turn.
    Turn turn() { return Turn{root, &dispatcher, nullptr}; }
};

// A text that does not parse fails the test but still yields an empty Value, so the caller can go
// on without crashing.
json::Value parse(const std::string& text) {
    auto value = json::read<json::Value>(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : json::Value();
}

TEST_F(ActionHostTest, InvokeRoutesEachActionToItsOutcome) {
    struct Case {
        const char* name;
        const char* resource;
        const char* action;
        const char* args;
        OutcomeState state;
        std::optional<std::string> code;
        std::string message_part;
    };
    const Case cases[] = {
        {"the tree completes at once", "demo.root", "apply", R"({"level":3})",
         OutcomeState::Completed, std::nullopt, ""},
        {"empty arguments count as none", "demo.root", "apply", "", OutcomeState::Completed,
         std::nullopt, ""},
        {"a child resource found in the tree", "demo.item:7", "apply", "{}",
         OutcomeState::Completed, std::nullopt, ""},
        {"a deep link resolved by the root", "demo.link:anything", "apply", "{}",
         OutcomeState::Completed, std::nullopt, ""},
        {"the tree starts a long operation", "demo.root", "slow", "{}", OutcomeState::Pending,
         std::nullopt, ""},
        {"the tree fails", "demo.root", "break", "{}", OutcomeState::Failed,
         std::string(code::kOperationFailed), "disk full"},
        {"no widget takes it", "demo.root", "ignored", "{}", OutcomeState::NotHandled, std::nullopt,
         ""},
        {"a setting goes to the registry", "demo.root", "set",
         R"({"key":"demo.theme","value":"dark"})", OutcomeState::Completed, std::nullopt, ""},
        {"the registry refuses the setting", "demo.root", "set",
         R"({"key":"other.theme","value":"dark"})", OutcomeState::Failed,
         std::string(code::kRejected), "unknown setting other.theme"},
        {"unknown resource", "demo.nowhere", "apply", "{}", OutcomeState::Failed,
         std::string(code::kUnknownResource), "demo.nowhere"},
        {"unknown action", "demo.root", "explode", "{}", OutcomeState::Failed,
         std::string(code::kActionNotExported), "explode"},
        {"a required argument missing", "demo.root", "set", R"({"key":"demo.theme"})",
         OutcomeState::Failed, std::string(code::kInvalidArguments), "value"},
        {"an argument out of bounds", "demo.root", "apply", R"({"level":11})", OutcomeState::Failed,
         std::string(code::kInvalidArguments), "level"},
        {"arguments that are not an object", "demo.root", "apply", "[1]", OutcomeState::Failed,
         std::string(code::kInvalidArguments), ""},
    };
    // The same host serves every case, so each case gets the next id and the document accumulates
    // what earlier cases set.
    for (const Case& c : cases) {
        Outcome outcome = host.invoke(turn(), c.resource, c.action, c.args);
        EXPECT_EQ(outcome.state, c.state) << c.name << ": " << outcome_json(outcome);
        EXPECT_EQ(outcome.code, c.code) << c.name;
        // An empty message_part matches any message and also a missing one, because find of "" in
        // the value_or("") text returns 0.
        EXPECT_NE(outcome.message.value_or("").find(c.message_part), std::string::npos)
            << c.name << ": " << outcome.message.value_or("");
        // Whatever the outcome, Poll answers it by the invocation id.
        EXPECT_EQ(host.poll(invocation_hex(outcome.invocation)), outcome) << c.name;
    }
    // Only the accepted "set" case left a trace; the refused key and the invalid arguments changed
    // nothing.
    EXPECT_EQ(document, (Document{{"demo.theme", "dark"}}));
}

// Targets a child resource, so the context the tree receives carries the child's id and title
// rather than the root's.
TEST_F(ActionHostTest, InvokeHandsTheTreeTheOperationItsKindAndContext) {
    Outcome outcome = host.invoke(turn(), "demo.item:7", "apply", R"({"x":1})");
    ASSERT_EQ(root.pane().calls.size(), 1u);
    const auto& call = root.pane().calls[0];
    EXPECT_EQ(call.name, "demo.apply");
    EXPECT_EQ(call.kind, actions::OperationKind::Effect);
    // The payload is re-written from the parsed arguments, so the integer 1 comes back as 1.0.
    EXPECT_EQ(call.payload, R"({"x":1.0})");
    EXPECT_EQ(call.origin.actor_id, "ab01");
    ASSERT_TRUE(call.origin.context);
    EXPECT_EQ(call.origin.context->resource_id, "demo.item:7");
    EXPECT_EQ(call.origin.context->title, "Item 7");
    EXPECT_EQ(call.origin.context->app_id, "io.mirn.settings");
    // Outputs that are JSON stay JSON; others are carried as text.
    EXPECT_EQ(outcome_json(outcome),
              R"({"state":"completed","invocation":"00000000000000000000000000000001",)"
              R"("code":null,"message":null,"output":{"outputs":[)"
              R"({"name":"applied","value":{"x":1.0}},{"name":"note","value":"not json"}],)"
              R"("value":null}})");
}

// A control reaches the action its page showed even where the root's listing of resources does
// not hold it (a listing made from an older reading), and the tree hears how each press ended.
TEST_F(ActionHostTest, AControlReachesTheActionItShowsAndHearsHowItEnded) {
    using actions::OperationKind;
    // Built by hand and absent from the root's listing, so reaching it shows that a control
    // invocation does not go through the listing lookup.
    const actions::Resource unlisted =
        actions::Resource("demo.item:9", "demo.item", "Item 9")
            .with_action(testing::pass_through("apply", "demo.apply", OperationKind::Effect))
            .with_action(testing::pass_through("break", "demo.break", OperationKind::Effect))
            .with_action(testing::pass_through("slow-fail", "demo.slow-fail", OperationKind::Effect));
    // Turns an action of the unlisted resource into a control invocation and queues it on the
    // pane, as a pressed control would.
    auto press = [&](std::string_view action) {
        auto binding = actions::ActionBinding<actions::Unit>::unit_for(unlisted, action);
        ASSERT_TRUE(binding);
        auto invocation = binding->to_invocation(actions::Unit{});
        ASSERT_TRUE(invocation);
        root.pane().changes.push_back(std::move(*invocation));
    };
    press("apply");
    press("break");
    press("slow-fail");
    // serve_control_invocations drains the pane's queued changes in order and returns one outcome
    // per change it sent.
    const std::vector<Outcome> outcomes = host.serve_control_invocations(turn());
    ASSERT_EQ(outcomes.size(), 3U);
    EXPECT_EQ(outcomes[0].state, OutcomeState::Completed);
    EXPECT_EQ(outcomes[1].state, OutcomeState::Failed);
    EXPECT_EQ(outcomes[2].state, OutcomeState::Pending);
    ASSERT_EQ(root.pane().calls.size(), 3U);
    const auto& context = root.pane().calls[0].origin.context;
    ASSERT_TRUE(context);
    EXPECT_EQ(context->resource_id, "demo.item:9");
    EXPECT_EQ(context->resource_kind, "demo.item");
    EXPECT_EQ(context->title, "Item 9");

    auto& answers = root.pane().answers;
    // Only the two changes that ended at once have been answered; the pending slow-fail has not
    // been answered yet.
    ASSERT_EQ(answers.size(), 2U);
    EXPECT_EQ(answers[0].action, "apply");
    EXPECT_EQ(answers[0].refusal, std::nullopt);
    EXPECT_EQ(answers[1].action, "break");
    EXPECT_EQ(answers[1].refusal, "disk full");
    // The slow one is told once it has ended.
    for (int turn_count = 0; turn_count < 3; ++turn_count) host.poll_pending(root);
    ASSERT_EQ(answers.size(), 3U);
    EXPECT_EQ(answers[2].resource, "demo.item:9");
    EXPECT_EQ(answers[2].refusal, "it broke late");
}

TEST_F(ActionHostTest, PendingInvocationsArePolledEveryTurnUntilFinal) {
    Outcome slow = host.invoke(turn(), "demo.root", "slow", "{}");
    // A second pending invocation, so the test shows that one poll_pending advances every pending
    // invocation, not just the first.
    Outcome late_failure = host.invoke(turn(), "demo.root", "slow-fail", "{}");
    ASSERT_EQ(slow.state, OutcomeState::Pending);
    ASSERT_TRUE(host.has_pending());

    host.poll_pending(root);  // the pane answers at the second poll
    EXPECT_EQ(host.poll(invocation_hex(slow.invocation)).state, OutcomeState::Pending);
    host.poll_pending(root);
    EXPECT_FALSE(host.has_pending());
    EXPECT_EQ(outcome_json(host.poll(invocation_hex(slow.invocation))),
              R"({"state":"completed","invocation":"00000000000000000000000000000001",)"
              R"("code":null,"message":null,"output":"done"})");
    // The late failure keeps the code and message the pane ended it with instead of a code of the
    // host's own.
    EXPECT_EQ(host.poll(invocation_hex(late_failure.invocation)),
              Outcome::failed(late_failure.invocation, "demo_failed", "it broke late"));

    // Nothing is left to poll: a further turn does not ask the tree.
    int polls = root.pane().polls;
    host.poll_pending(root);
    EXPECT_EQ(root.pane().polls, polls);
    EXPECT_EQ(root.pane().cancels, 0);
}

// A change a control of the page made to an action of the demo resource.
actions::ControlInvocation change(std::string action, std::string_view args) {
    // Arguments that fail to parse fail the test, but an empty ActionArgs is still returned so the
    // test can continue.
    auto parsed = actions::ActionArgs::from_json(args);
    EXPECT_TRUE(parsed);
    return actions::ControlInvocation{"demo.root", std::move(action),
                                      parsed ? *parsed : actions::ActionArgs()};
}

// A person's changes while one of them runs (a slider stepped, a switch pressed) wait for it,
// and the latest change of each action is the one sent, in the order they were first made.
TEST_F(ActionHostTest, ControlChangesWaitForTheOneRunningAndTheLatestOfEachIsSent) {
    FakePane& pane = root.pane();
    // The first change starts a slow operation that stays pending, which blocks the changes queued
    // after it.
    pane.changes.push_back(change("slow", "{}"));
    std::vector<Outcome> served = host.serve_control_invocations(turn());
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].state, OutcomeState::Pending);

    // Three values for the same action; only the last, level 3, is expected to reach the tree.
    for (const char* level : {R"({"level":1})", R"({"level":2})", R"({"level":3})"}) {
        pane.changes.push_back(change("apply", level));
    }
    pane.changes.push_back(change("break", "{}"));
    // While the slow one runs nothing is sent: no outcomes come back and the pane still has only
    // its first call.
    EXPECT_TRUE(host.serve_control_invocations(turn()).empty());
    EXPECT_EQ(pane.calls.size(), 1u);
    EXPECT_TRUE(host.has_pending());
    host.poll_pending(root);
    EXPECT_TRUE(host.serve_control_invocations(turn()).empty());  // still running
    host.poll_pending(root);                                       // the pane answers now

    // Once the slow one has ended, the held changes go out in the order their actions were first
    // queued: apply before break.
    served = host.serve_control_invocations(turn());
    ASSERT_EQ(served.size(), 2u);
    EXPECT_EQ(served[0].state, OutcomeState::Completed);
    EXPECT_EQ(served[1].state, OutcomeState::Failed);
    ASSERT_EQ(pane.calls.size(), 3u);
    EXPECT_EQ(pane.calls[1].name, "demo.apply");
    EXPECT_EQ(pane.calls[1].payload, R"({"level":3.0})");
    EXPECT_EQ(pane.calls[2].name, "demo.break");
    EXPECT_FALSE(host.has_pending());
}

// Another caller's operation runs, and the device takes one change at a time: a control's change
// refused then waits for it and is tried once more; with nothing running a refusal is final.
TEST_F(ActionHostTest, AControlChangeRefusedWhileAnotherOperationRunsIsTriedAgainAfterIt) {
    FakePane& pane = root.pane();
    // An outside invoke, not a control, starts the operation that is running while the control's
    // change arrives.
    ASSERT_EQ(host.invoke(turn(), "demo.root", "slow", "{}").state, OutcomeState::Pending);
    pane.changes.push_back(change("alone", "{}"));
    // The change is tried and refused while the slow operation runs, then held; no outcome is
    // returned for it yet.
    EXPECT_TRUE(host.serve_control_invocations(turn()).empty());
    EXPECT_TRUE(host.has_pending());
    host.poll_pending(root);
    EXPECT_TRUE(host.serve_control_invocations(turn()).empty());  // it still runs
    host.poll_pending(root);

    std::vector<Outcome> served = host.serve_control_invocations(turn());
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].state, OutcomeState::Completed);
    // Three calls: the slow one, the refused first try of "alone", and its retry once the slow one
    // ended.
    ASSERT_EQ(pane.calls.size(), 3u);
    EXPECT_EQ(pane.calls[2].name, "demo.alone");

    // With nothing running, a failing change is answered as failed at once and is not held for
    // another try.
    pane.changes.push_back(change("break", "{}"));
    served = host.serve_control_invocations(turn());
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].state, OutcomeState::Failed);
    EXPECT_FALSE(host.has_pending());
}

TEST_F(ActionHostTest, PollOfAnUnknownOrMalformedIdFails) {
    struct Case {
        const char* name;
        std::string invocation;
    };
    const Case cases[] = {
        {"never issued", std::string(32, 'f')},
        {"too short", "abc"},
        {"not hexadecimal", std::string(31, '0') + "g"},
        {"empty", ""},
    };
    // Ids that are valid hex but never issued, and ids that do not parse at all, fail with the
    // same code.
    for (const Case& c : cases) {
        Outcome outcome = host.poll(c.invocation);
        EXPECT_EQ(outcome.state, OutcomeState::Failed) << c.name;
        EXPECT_EQ(outcome.code, std::string(code::kUnknownInvocation)) << c.name;
    }
    // Parsing accepts upper-case hex: byte 10 is the pair "0A", read as 0x0a.
    EXPECT_EQ(parse_invocation_hex("000102030405060708090A0B0C0D0E0F").value().bytes[10], 0x0a);
}

TEST_F(ActionHostTest, OnlyTheLatestOutcomesAreKept) {
    Outcome first = host.invoke(turn(), "demo.root", "apply", "{}");
    Outcome second = host.invoke(turn(), "demo.root", "apply", "{}");
    // These 254 starts bring the kept outcomes to 256, first and second included; the check below
    // still finds first.
    for (int i = 0; i < 254; ++i) host.start_operation(turn(), "demo.apply", 1, "{}");
    EXPECT_EQ(host.poll(invocation_hex(first.invocation)), first);
    // One start beyond that; afterwards first no longer answers while second still does.
    host.start_operation(turn(), "demo.apply", 1, "{}");
    EXPECT_EQ(host.poll(invocation_hex(first.invocation)).code,
              std::string(code::kUnknownInvocation));
    EXPECT_EQ(host.poll(invocation_hex(second.invocation)), second);
}

// A script polls from another connection than the one that started the invocation: any caller
// takes the outcome at the first poll, and another caller's flood does not push it out.
TEST_F(ActionHostTest, OutcomesAreKeptPerCallerAndHandedOverAtTheirFirstPoll) {
    host.set_caller(":1.1");
    Outcome mine = host.invoke(turn(), "demo.root", "apply", "{}");
    host.set_caller(":1.2");
    // Another caller's 300 starts go to that caller's own outcomes and leave :1.1's outcome in
    // place.
    for (int i = 0; i < 300; ++i) host.start_operation(turn(), "demo.apply", 1, "{}");
    host.set_caller(":1.3");
    // A different caller may take the outcome at its first poll.
    EXPECT_EQ(host.poll(invocation_hex(mine.invocation)), mine) << "polled by a later caller";
    host.set_caller(":1.1");
    // The first poll handed the outcome over, so even the caller that started it now gets unknown
    // invocation.
    EXPECT_EQ(host.poll(invocation_hex(mine.invocation)).code,
              std::string(code::kUnknownInvocation));
}

TEST_F(ActionHostTest, CancelEndsAPendingInvocationOfItsOwnCaller) {
    host.set_caller(":1.1");
    Outcome slow = host.invoke(turn(), "demo.root", "slow", "{}");
    ASSERT_EQ(slow.state, OutcomeState::Pending);
    const std::string id = invocation_hex(slow.invocation);

    host.set_caller(":1.2");
    // A cancel from another caller is answered as if the id were unknown, and the pane is never
    // asked to cancel.
    Outcome refused = host.cancel(root, id);
    EXPECT_EQ(refused.state, OutcomeState::Failed);
    EXPECT_EQ(refused.code, std::string(code::kUnknownInvocation));
    EXPECT_EQ(root.pane().cancels, 0);

    host.set_caller(":1.1");
    // The starting caller's cancel ends the invocation, asks the pane once and returns the
    // cancelled outcome.
    EXPECT_EQ(host.cancel(root, id), Outcome::cancelled(slow.invocation, "stopped on request"));
    EXPECT_FALSE(host.has_pending());
    EXPECT_EQ(root.pane().cancels, 1);
    EXPECT_EQ(host.poll(id).code, std::string(code::kUnknownInvocation))
        << "the cancel answer handed the end over";

    Outcome finished = host.invoke(turn(), "demo.root", "apply", "{}");
    // Cancelling an invocation that has already ended changes nothing and returns its outcome, as
    // a poll would.
    EXPECT_EQ(host.cancel(root, invocation_hex(finished.invocation)), finished)
        << "a finished invocation answers as a poll";
    EXPECT_EQ(host.cancel(root, "nonsense").code, std::string(code::kUnknownInvocation));
}

TEST_F(ActionHostTest, MessagesQuoteOnlyAShortPrefixOfTheCallersText) {
    // A 10 MiB text passed as resource, action, operation, payload or id; every entry point must
    // keep its message under 1100 bytes.
    const std::string huge(10 * 1024 * 1024, 'x');
    for (const Outcome& outcome :
         {host.invoke(turn(), huge, "apply", "{}"), host.invoke(turn(), "demo.root", huge, "{}"),
          host.dispatch(turn(), huge, "{}"), host.dispatch(turn(), "settings.action", huge),
          host.poll(huge), host.cancel(root, huge)}) {
        ASSERT_TRUE(outcome.message);
        EXPECT_LT(outcome.message->size(), 1100u) << outcome.message->substr(0, 80);
    }
}

// Puts the payload under one key of the document's root; with a LaterAnswer, leaves its answer
// to it.
class PutValue final : public actions::TypedAction<collab::Document> {
  public:
    // later is optional: without it the action answers when apply returns.
    explicit PutValue(std::string value, std::optional<actions::LaterAnswer> later = {})
        : value_(std::move(value)), later_(std::move(later)) {}
    std::string debug_text() const override { return "PutValue"; }
    std::expected<void, actions::ActionError> apply(collab::Document& document) const override {
        // A failed put is turned into a rejection and returns before any later answer is
        // registered.
        if (!document.put(collab::ObjId::root(), "value", collab::ScalarValue(value_))) {
            return std::unexpected(actions::ActionError::rejected("not put"));
        }
        // Registered only after a successful put, so a rejected put never leaves a later answer
        // outstanding.
        if (later_) actions::answer_later(*later_);
        return {};
    }
    bool is_read_only() const override { return false; }
    bool is_idempotent() const override { return true; }

  private:
    std::string value_;
    std::optional<actions::LaterAnswer> later_;
};

// "put" puts its payload and answers at once; "later" (with `later`) answers through it.
actions::ActionRegistry<collab::Document> put_registry(
    std::optional<actions::LaterAnswer> later = {}) {
    using Made = std::expected<actions::TypedActionPtr<collab::Document>, actions::ActionError>;
    actions::ActionRegistry<collab::Document> registry;
    // Each dispatch builds a fresh PutValue from its payload, so the payload text is the value
    // put.
    registry.insert("put", [](std::string_view payload) -> Made {
        return std::make_unique<PutValue>(std::string(payload));
    });
    if (later) {
        // Copies the LaterAnswer into the factory, so every "later" action the registry builds
        // answers through that same object.
        registry.insert("later", [later = *later](std::string_view payload) -> Made {
            return std::make_unique<PutValue>(std::string(payload), later);
        });
    }
    return registry;
}

// Uses a collab::Document, which tracks pending operations and heads, so the test can check the
// state of the document after many dispatches.
TEST(RegistryDispatcherCommits, EachDispatchLeavesNoPendingOperations) {
    collab::Document document;
    const actions::ActionRegistry<collab::Document> registry = put_registry();
    actions::LocalTransport transport;
    const std::vector<std::uint8_t> actor{0x01};
    RegistryDispatcher<collab::Document> dispatcher(registry, document, transport, actor);
    // Each dispatch must succeed; afterwards no operation is left pending and the history has a
    // single head.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(dispatcher.dispatch("put", std::to_string(i)));
    EXPECT_EQ(document.pending_ops(), 0u);
    EXPECT_EQ(document.heads().size(), 1u);
}

// A host whose registry's "later" action answers through `answer`, with a tree to poll.
struct LaterHost {
    // Members are built in declaration order: the registry, document, transport and actor exist
    // before the dispatcher that refers to them, and the root and dispatcher exist before the
    // turn.
    explicit LaterHost(const actions::LaterAnswer& answer) : registry(put_registry(answer)) {}

    collab::Document document;
    const actions::ActionRegistry<collab::Document> registry;
    actions::LocalTransport transport;
    const std::vector<std::uint8_t> actor{0x01};
    RegistryDispatcher<collab::Document> dispatcher{registry, document, transport, actor};
    FakeRoot root;
    ActionHost host{"io.mirn.settings", "01", counting_ids()};
    // Holds references to root and dispatcher, so a LaterHost must not be copied or moved.
    const Turn turn{root, &dispatcher, nullptr};
};

// A dispatch whose action answers later is pending, also to a cancel, until the answer is
// given (on another thread here); the next poll of the pending invocations then ends it as the
// answer says, and a dispatch after it that answers at once is not taken for a later one.
TEST(ActionHostLaterAnswers, ADispatchAnsweredLaterEndsAsTheAnswerSays) {
    struct Case {
        const char* name;
        actions::LaterAnswer::Result answer;
        OutcomeState state;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"saved", {}, OutcomeState::Completed, std::nullopt},
        {"not saved",
         std::unexpected(actions::ActionError::rejected("another program is changing it")),
         OutcomeState::Failed, "another program is changing it"},
    };
    for (const Case& c : cases) {
        actions::LaterAnswer answer;
        LaterHost later(answer);
        ActionHost& host = later.host;
        FakeRoot& root = later.root;
        const Turn& turn = later.turn;

        // The "later" action registers its answer while it is applied, so the dispatch is pending
        // rather than completed.
        const Outcome started = host.dispatch(turn, "later", "0");
        ASSERT_EQ(started.state, OutcomeState::Pending) << c.name;
        const std::string id = invocation_hex(started.invocation);
        host.poll_pending(root);
        EXPECT_TRUE(host.has_pending()) << c.name;
        EXPECT_EQ(host.poll(id).state, OutcomeState::Pending) << c.name;
        // No withdraw handler is set on this answer, and the cancel is answered as pending.
        EXPECT_EQ(host.cancel(root, id).state, OutcomeState::Pending) << c.name;
        // An ordinary dispatch made meanwhile completes at once and is not mistaken for the later
        // one.
        EXPECT_EQ(host.dispatch(turn, "put", "1").state, OutcomeState::Completed) << c.name;

        // The answer is given on another thread and joined, so it is in place before the checks
        // that follow.
        std::thread([&] { answer.give(c.answer); }).join();
        // A given answer is taken up only by poll_pending, never by poll itself.
        EXPECT_EQ(host.poll(id).state, OutcomeState::Pending) << c.name << ": before the poll";
        host.poll_pending(root);
        EXPECT_FALSE(host.has_pending()) << c.name;
        const Outcome ended = host.poll(id);
        EXPECT_EQ(ended.state, c.state) << c.name << ": " << outcome_json(ended);
        EXPECT_EQ(ended.message, c.message) << c.name;
    }
}

// A cancel withdraws what a dispatch answered later still waits for: cancelled at once, and its
// answer can no longer be given. Work that has begun cannot be withdrawn: the cancel answers
// pending and the outcome is what the work answers. Only the caller that started it may cancel.
TEST(ActionHostLaterAnswers, ACancelWithdrawsWhatHasNotBegun) {
    for (const bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "begun" : "waiting");
        actions::LaterAnswer answer;
        int withdrawals = 0;
        // The handler counts its calls and withdraws only when the work has not begun; returning
        // false means the work goes on.
        answer.on_withdraw([&] {
            ++withdrawals;
            return !begun;
        });
        LaterHost later(answer);
        ActionHost& host = later.host;
        FakeRoot& root = later.root;
        const Turn& turn = later.turn;
        host.set_caller(":1.7");
        const Outcome started = host.dispatch(turn, "later", "0");
        ASSERT_EQ(started.state, OutcomeState::Pending);
        const std::string id = invocation_hex(started.invocation);

        host.set_caller(":1.8");
        // Another caller's cancel is refused before the withdraw handler is reached, so the count
        // stays 0.
        EXPECT_EQ(host.cancel(root, id).state, OutcomeState::Failed) << "another caller";
        EXPECT_EQ(withdrawals, 0);
        host.set_caller(":1.7");
        const Outcome cancelled = host.cancel(root, id);
        EXPECT_EQ(withdrawals, 1);
        if (!begun) {
            EXPECT_EQ(cancelled.state, OutcomeState::Cancelled) << outcome_json(cancelled);
            EXPECT_FALSE(host.has_pending());
            // A second withdraw fails, so the withdrawal happens only once.
            EXPECT_FALSE(answer.withdraw()) << "withdrawn once";
            // Giving after the withdrawal records an error rather than a value.
            answer.give({});
            ASSERT_TRUE(answer.given());
            EXPECT_FALSE(answer.given()->has_value()) << "the work's answer comes too late";
            // The cancel's outcome was handed over when the cancel answered, so a later poll
            // fails.
            EXPECT_EQ(host.poll(id).state, OutcomeState::Failed) << "reported once, as a cancel";
            continue;
        }
        // Work that has begun is not withdrawn: the cancel answers pending, and the work's own
        // answer decides the end.
        EXPECT_EQ(cancelled.state, OutcomeState::Pending);
        answer.give({});
        host.poll_pending(root);
        EXPECT_EQ(host.poll(id).state, OutcomeState::Completed);
    }
}

// A press from outside whose page saves the change itself (it asks for a later answer while the
// press is carried out) is answered by that save: at once when it ran at once, else pending
// until it answers; never completed before. A Cancel withdraws a save still waiting.
TEST_F(ActionHostTest, APressIsAnsweredByTheSaveItBegan) {
    struct Case {
        const char* name;
        // The save's answer by the end of the press; none: it waits.
        std::optional<actions::LaterAnswer::Result> at_once;
        // Given later to a waiting one; none: the caller cancels instead.
        std::optional<actions::LaterAnswer::Result> later;
        OutcomeState first;
        OutcomeState last;
    };
    const auto refused = std::unexpected(actions::ActionError::rejected("read-only folder"));
    const Case cases[] = {
        {"saved at once", actions::LaterAnswer::Result{}, std::nullopt, OutcomeState::Completed,
         OutcomeState::Completed},
        {"refused at once", refused, std::nullopt, OutcomeState::Failed, OutcomeState::Failed},
        {"saved later", std::nullopt, actions::LaterAnswer::Result{}, OutcomeState::Pending,
         OutcomeState::Completed},
        {"refused later", std::nullopt, refused, OutcomeState::Pending, OutcomeState::Failed},
        {"cancelled while it waits", std::nullopt, std::nullopt, OutcomeState::Pending,
         OutcomeState::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host per case, so ids and pending invocations do not carry over between cases.
        ActionHost fresh{"io.mirn.settings", "ab01", counting_ids()};
        actions::LaterAnswer saved;
        bool withdrawn = false;
        // The assignment sets the flag and returns true, so the withdrawal always succeeds.
        saved.on_withdraw([&] { return withdrawn = true; });
        // The activator always succeeds, so the outcome depends only on the save that the press
        // begins.
        const Activator press = [](std::string_view, std::string_view,
                                   std::string_view) -> std::expected<void, std::string> {
            return {};
        };
        // The page takes the press at the sync, and begins its save there.
        const PressTaker take = [&] {
            // Giving the answer before answer_later means the save has already answered when the
            // press ends.
            if (c.at_once) saved.give(*c.at_once);
            actions::answer_later(saved);
        };
        // The press activator and the press taker are passed through this Turn; activate uses them
        // to carry out the press and to let the page take it.
        const Turn with_press{root, &dispatcher, nullptr, &press, nullptr, 1.0, &take};
        const Outcome started = fresh.activate(with_press, "demo.switch", "click", "");
        EXPECT_EQ(started.state, c.first) << outcome_json(started);
        const std::string id = invocation_hex(started.invocation);
        // Cases answered at once end here; only pending ones go on.
        if (c.first != OutcomeState::Pending) continue;
        // With no later answer, the caller cancels instead, which must withdraw the waiting save.
        if (!c.later) {
            EXPECT_EQ(fresh.cancel(root, id).state, c.last);
            EXPECT_TRUE(withdrawn);
            continue;
        }
        // One turn with no answer leaves it pending; the answer given after it is picked up by the
        // next poll_pending.
        fresh.poll_pending(root);
        EXPECT_EQ(fresh.poll(id).state, OutcomeState::Pending);
        saved.give(*c.later);
        fresh.poll_pending(root);
        EXPECT_EQ(fresh.poll(id).state, c.last);
    }
    // A press that began no save is done once carried out, as before.
    const Activator plain = [](std::string_view, std::string_view,
                               std::string_view) -> std::expected<void, std::string> { return {}; };
    // Takes the press without beginning a save, so activate completes as soon as the press is
    // carried out.
    const PressTaker nothing = [] {};
    const Turn with_plain{root, &dispatcher, nullptr, &plain, nullptr, 1.0, &nothing};
    EXPECT_EQ(host.activate(with_plain, "demo.switch", "click", "").state, OutcomeState::Completed);
}

// A control's change that waits behind one that then fails is withdrawn: it never runs, and the
// page is told so (it was told the change waits meanwhile); the first refusal is told as ever.
TEST_F(ActionHostTest, AChangeWaitingBehindAFailedOneIsWithdrawn) {
    FakePane& pane = root.pane();
    pane.changes.push_back(change("slow-fail", "{}"));
    // The slow failing change is sent and stays pending.
    ASSERT_EQ(host.serve_control_invocations(turn()).size(), 1u);
    pane.changes.push_back(change("apply", R"({"level":1})"));
    // The apply change arrives while it runs and is held, not sent.
    EXPECT_TRUE(host.serve_control_invocations(turn()).empty());
    // The pane is told that both changes wait.
    for (const char* waiting : {"slow-fail", "apply"}) {
        EXPECT_NE(std::ranges::find(pane.pending, waiting), pane.pending.end()) << waiting;
    }
    // Two polls let slow-fail end in failure; the held apply is withdrawn then rather than sent.
    host.poll_pending(root);
    host.poll_pending(root);
    EXPECT_TRUE(host.serve_control_invocations(turn()).empty());
    EXPECT_FALSE(host.has_pending());
    ASSERT_EQ(pane.calls.size(), 1u) << "the change behind the refusal ran";
    // Two answers: the late refusal of slow-fail, then the withdrawal of apply with its fixed
    // refusal text.
    ASSERT_EQ(pane.answers.size(), 2u);
    EXPECT_EQ(pane.answers[0].action, "slow-fail");
    EXPECT_EQ(pane.answers[0].refusal, "it broke late");
    EXPECT_EQ(pane.answers[1].action, "apply");
    EXPECT_EQ(pane.answers[1].refusal, std::string(kWithdrawnBehindRefusal));
}

TEST_F(ActionHostTest, StartOperationPassesNameKindAndPayloadThrough) {
    // The number 2 reaches the tree as the Navigation kind, and the payload is passed as given
    // rather than re-written, unlike invoke, which turns 1 into 1.0.
    Outcome outcome = host.start_operation(turn(), "demo.apply", 2, R"({"raw":true})");
    EXPECT_EQ(outcome.state, OutcomeState::Completed);
    ASSERT_EQ(root.pane().calls.size(), 1u);
    EXPECT_EQ(root.pane().calls[0].kind, actions::OperationKind::Navigation);
    EXPECT_EQ(root.pane().calls[0].payload, R"({"raw":true})");
    // An operation no widget handles is not a failure: its state is NotHandled.
    EXPECT_EQ(host.start_operation(turn(), "demo.unknown", 1, "{}").state,
              OutcomeState::NotHandled);
    EXPECT_EQ(host.start_operation(turn(), "demo.slow", 1, "{}").state, OutcomeState::Pending);
}

TEST_F(ActionHostTest, DispatchRunsTypedActionsOfTheRegistry) {
    Outcome done = host.dispatch(turn(), "settings.action", R"({"key":"demo.a","value":"1"})");
    // The output names the action as the registry's debug text and the actor id given to the host.
    EXPECT_EQ(outcome_json(done),
              R"({"state":"completed","invocation":"00000000000000000000000000000001",)"
              R"("code":null,"message":null,)"
              R"x("output":{"action":"SetSetting(demo.a)","actor_id":"ab01"}})x");
    EXPECT_EQ(document, (Document{{"demo.a", "1"}}));

    struct Case {
        const char* name;
        const char* action;
        const char* payload;
        std::string_view code;
    };
    const Case failures[] = {
        {"unknown action", "settings.nothing", "{}", code::kUnknownAction},
        {"payload that does not decode", "settings.action", "not json", code::kInvalidArguments},
        {"refused by the document", "settings.action", R"({"key":"x","value":"1"})",
         code::kRejected},
    };
    for (const Case& c : failures) {
        Outcome outcome = host.dispatch(turn(), c.action, c.payload);
        EXPECT_EQ(outcome.state, OutcomeState::Failed) << c.name;
        EXPECT_EQ(outcome.code, std::string(c.code)) << c.name;
    }

    // A Turn without a dispatcher fails both a direct dispatch and an invoke of "set", which goes
    // to the registry.
    Turn without_registry{root, nullptr, nullptr};
    EXPECT_EQ(host.dispatch(without_registry, "settings.action", "{}").code,
              std::string(code::kNoActionRegistry));
    EXPECT_EQ(host.invoke(without_registry, "demo.root", "set", R"({"key":"k","value":"v"})").code,
              std::string(code::kNoActionRegistry));
}

TEST_F(ActionHostTest, ReadingAnswersComeFromTheRoot) {
    json::Value resources = parse(host.resources(root));
    ASSERT_TRUE(resources.as_array());
    ASSERT_EQ(resources.as_array()->size(), 1u);
    const json::Value& top = resources.as_array()->front();
    EXPECT_EQ(*top.find("id")->as_string(), "demo.root");
    const json::Value& set = top.find("actions")->as_array()->front();
    EXPECT_EQ(*set.find("operation")->as_string(), "settings.action");
    // The settings action is listed with kind 0.
    EXPECT_EQ(*set.find("kind")->as_unsigned(), 0u);
    ASSERT_TRUE(set.find("input")->as_object());
    EXPECT_EQ(*top.find("children")->as_array()->front().find("id")->as_string(), "demo.item:7");

    // A resource is what the root's deep links answer, or what a widget below it exposes; an
    // item of the tree no deep link leads to is listed and invoked, but not resolved.
    EXPECT_EQ(host.resource(root, "demo.nowhere"), "null");
    // demo.item:7 is listed as a child, and invoke reaches it in
    // InvokeRoutesEachActionToItsOutcome, but resource still answers "null".
    EXPECT_EQ(host.resource(root, "demo.item:7"), "null");
    EXPECT_EQ(*parse(host.resource(root, "demo.link:x")).find("id")->as_string(), "demo.root");

    EXPECT_EQ(host.snapshot(root), R"({"app":"io.mirn.settings","ready":true})");

    json::Value tree = parse(host.accessibility(root));
    ASSERT_EQ(tree.as_array()->size(), 1u);
    EXPECT_EQ(*tree.as_array()->front().find("role")->as_string(), "window");
    const json::Value& button = tree.as_array()->front().find("children")->as_array()->front();
    EXPECT_EQ(*button.find("id")->as_string(), "demo.apply");

    // The search answer is compared with the exact text, control characters in the key included.
    EXPECT_EQ(host.search(root, "oo"),
              R"([{"provider":"demo.search","title":"Bluetooth","subtitle":null,)"
              R"("detail":null,"group":"Personal Settings","key":"\u0001action\u001fbluetooth"}])");
    EXPECT_EQ(host.search(root, "zzz"), "[]");
}

TEST_F(ActionHostTest, SaveFrameHandsTheLoopANewFile) {
    // A folder per process id, so parallel runs of this test do not write the same files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirn-host-frame-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    int asked = 0;
    bool fail = false;
    // Counts each call and, when fail is set, refuses without writing, so the test can check which
    // requests reached the saver.
    FrameSaver saver = [&](const std::filesystem::path& path) -> std::expected<void, std::string> {
        ++asked;
        if (fail) return std::unexpected(std::string("disk full"));
        std::ofstream(path, std::ios::binary) << "png";
        return {};
    };
    Turn with_saver{root, &dispatcher, &saver};
    const std::string frame = (folder / "frame.png").string();
    EXPECT_TRUE(host.save_frame(with_saver, frame));
    EXPECT_EQ(asked, 1);
    std::ifstream written(frame, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "png");

    // Saving over an existing file, a relative path and an empty path are all refused, and none of
    // them reaches the saver.
    EXPECT_EQ(host.save_frame(with_saver, frame).error(),
              "\"" + frame + "\" already exists; a frame is saved only as a new file");
    EXPECT_EQ(host.save_frame(with_saver, "frame.png").error(),
              "the frame path \"frame.png\" is not absolute");
    EXPECT_FALSE(host.save_frame(with_saver, ""));
    EXPECT_EQ(asked, 1) << "refused paths never reach the loop";

    fail = true;
    const std::string other = (folder / "other.png").string();
    EXPECT_EQ(host.save_frame(with_saver, other).error(), "disk full");
    // The saver's error comes back as is, and no file is left at the path.
    EXPECT_FALSE(std::filesystem::exists(other)) << "a failed save leaves no file behind";
    // turn() has no saver, so saving fails even for a new absolute path.
    EXPECT_FALSE(host.save_frame(turn(), (folder / "third.png").string()));
    std::filesystem::remove_all(folder);
}

TEST(ActionHostIds, FailureToDrawAnIdIsAnOutcomeNotACrash) {
    FakeRoot root;
    // The id source always fails, which lets the test check what a failed id draw does to an
    // operation.
    ActionHost host("io.mirn.settings", "", [] {
        return std::expected<actions::InvocationId, std::string>(
            std::unexpected(std::string("no entropy")));
    });
    Outcome outcome = host.start_operation(Turn{root}, "demo.apply", 1, "{}");
    EXPECT_EQ(outcome.code, std::string(code::kInvocationIdUnavailable));
    // The failure is reported before the tree is reached, so the pane records no call.
    EXPECT_TRUE(root.pane().calls.empty());
}

TEST(InvocationIds, RandomIdsDifferAndRoundTripThroughHex) {
    auto a = random_invocation_id();
    auto b = random_invocation_id();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    std::string hex = invocation_hex(*a);
    // An id prints as 32 lower-case hex digits, and parsing that text gives back the same id.
    EXPECT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(parse_invocation_hex(hex), a);
}

}  // namespace
}  // namespace mirn::ui::host
