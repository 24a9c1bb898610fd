// The operation commands as the action host drives them on the application object: start, poll,
// and the cells that carry operations to the panes.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "app_test_support.hpp"
#include "operation_state/operation_state.hpp"

namespace settings {
namespace {

using testing::HeadlessApp;
using Kind = mirn::actions::OperationKind;
using StartState = mirn::toolkit::StartOutcome::State;
using PollState = mirn::toolkit::PollOutcome::State;

// Sets only the first byte of the id, so the tests tell their invocations apart by that byte:
// invocation(1) and invocation(2) differ, and two calls with the same number compare equal, which
// the check on done->invocation relies on.
mirn::actions::InvocationId invocation(std::uint8_t n) {
    mirn::actions::InvocationId id;
    id.bytes[0] = n;
    return id;
}

// Every start in these tests goes through the document-carrying entry point with an empty last
// argument; the tests judge only the returned state and message.
mirn::toolkit::StartOutcome start(SettingsApp& app, std::uint8_t id, Kind kind,
                                  std::string_view name, std::string_view payload) {
    return app.start_resource_operation_with_document(invocation(id), kind, name, payload, {});
}

// Time-date and power commands share the single device-local slot, so one left unpolled refuses
// the other; storage is handed off to its pane.
constexpr std::string_view kTimeDate = "settings.time-date-operation";
constexpr std::string_view kPower = "settings.power-operation";
constexpr std::string_view kStorage = "settings.storage-operation";
constexpr std::string_view kHourCycle = R"({"SetHourCycle":{"h24":true}})";

TEST(SettingsAppOperations, ADeviceLocalOperationRunsAloneAndEndsAtThePoll) {
    HeadlessApp h;
    h.frame();
    SettingsApp& app = h.app();
    app.select_section(Section::TimeDate);
    h.frame();
    // The flag is cleared by this read, so the next read shows only what the start itself marked.
    ASSERT_FALSE(app.take_structure_dirty());

    // Finished by the application itself: the page is rebuilt to read what changed.
    const auto first = start(app, 1, Kind::Effect, kTimeDate, kHourCycle);
    // The start answers Pending even though the status already reads Succeeded, because the answer
    // is kept until a poll takes it.
    ASSERT_EQ(first.state, StartState::Pending) << first.message;
    EXPECT_EQ(app.selected(), Section::TimeDate);
    EXPECT_TRUE(app.take_structure_dirty());
    EXPECT_TRUE(app.commands().device_local_in_flight());
    ASSERT_TRUE(app.commands().device_local_key());
    // The status carries the same key as the command in flight, which is how a finished status is
    // matched to its command.
    const OperationStatus finished = app.operation_status().get();
    ASSERT_TRUE(std::holds_alternative<operation_status::Succeeded>(finished));
    EXPECT_EQ(*status_key(finished), *app.commands().device_local_key());

    // Until the poll has taken the answer, every further device-local command is refused.
    const auto second =
        start(app, 2, Kind::Effect, kPower, R"({"SetProfile":{"profile":"Balanced"}})");
    // The power command is refused only because the first answer is still unpolled, and it hands
    // no request to any pane.
    EXPECT_EQ(second.state, StartState::Failed);
    EXPECT_EQ(second.message, "another device-local Settings operation is still running");
    EXPECT_TRUE(app.operation_requests().get().empty());

    // Another invocation's poll does not take it.
    EXPECT_FALSE(app.poll_resource_operation(invocation(2), false, {}));
    // The false argument means this poll does not cancel; it takes the finished answer, frees the
    // slot and returns the status to Idle.
    const auto done = app.poll_resource_operation(invocation(1), false, {});
    ASSERT_TRUE(done);
    EXPECT_EQ(done->state, PollState::Completed);
    EXPECT_EQ(done->invocation, invocation(1));
    EXPECT_EQ(done->message, "clock format updated");
    EXPECT_FALSE(app.commands().device_local_in_flight());
    EXPECT_TRUE(std::holds_alternative<operation_status::Idle>(app.operation_status().get()));

    // Free again.
    EXPECT_EQ(start(app, 3, Kind::Effect, kTimeDate, kHourCycle).state, StartState::Pending);
}

TEST(SettingsAppOperations, RefusedDeviceLocalCommandsLeaveNothingInFlight) {
    struct Case {
        const char* name;
        Kind kind;
        std::string_view command;
        std::string payload;
        std::string message;  // empty: any non-empty text
    };
    const Case cases[] = {
        {"malformed payload", Kind::Effect, kTimeDate, R"({"SetHourCycle":{}})", ""},
        {"not json", Kind::Effect, kPower, "SetProfile", ""},
        {"unknown profile", Kind::Effect, kPower, R"({"SetProfile":{"profile":"Turbo"}})",
         "unsupported power profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh application, so a command left in flight by one case cannot cause
        // the next case to be refused for that reason instead.
        HeadlessApp h;
        h.frame();
        const auto answer = start(h.app(), 1, c.kind, c.command, c.payload);
        EXPECT_EQ(answer.state, StartState::Failed);
        if (c.message.empty()) {
            EXPECT_FALSE(answer.message.empty());
        } else {
            EXPECT_EQ(answer.message, c.message);
        }
        EXPECT_FALSE(h.app().commands().device_local_in_flight());
        EXPECT_TRUE(
            std::holds_alternative<operation_status::Idle>(h.app().operation_status().get()));
    }
}

TEST(SettingsAppOperations, AHandedOffOperationEndsWithItsPanesAnswer) {
    HeadlessApp h;
    h.frame();
    SettingsApp& app = h.app();

    // The payload is a bare JSON string rather than an object. The start opens Storage and places
    // a request in the cell that the pane reads.
    const auto answer = start(app, 1, Kind::Effect, kStorage, R"("CleanupCaches")");
    ASSERT_EQ(answer.state, StartState::Pending) << answer.message;
    EXPECT_EQ(app.selected(), Section::Storage);
    EXPECT_FALSE(app.operation_requests().get().empty());
    ASSERT_TRUE(app.commands().device_local_key());
    EXPECT_TRUE(is_running(app.operation_status().get(), *app.commands().device_local_key()));
    // Nothing can be polled yet, because this answer comes from the pane and not from the
    // application.
    EXPECT_FALSE(app.poll_resource_operation(invocation(1), false, {}));

    // The Storage pane takes the request and answers it once its first scan is in: a home
    // without application caches has none to clean.
    std::optional<mirn::toolkit::PollOutcome> ended;
    // The wait is capped at 400 turns of 5 ms sleeps, about two seconds plus frame time, while the
    // pane's first scan comes in.
    for (int turn = 0; turn < 400 && !ended; ++turn) {
        h.frame();
        ended = app.poll_resource_operation(invocation(1), false, {});
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(app.operation_requests().get().empty());
    ASSERT_TRUE(ended);
    // The pane's refusal arrives as a Failed poll carrying its own message, and taking it empties
    // the request cell.
    EXPECT_EQ(ended->state, PollState::Failed);
    EXPECT_EQ(ended->message, "No reclaimable application cache is available.");
    EXPECT_FALSE(app.commands().device_local_in_flight());
}

TEST(SettingsAppOperations, ACancelledHandOffEndsAndWithdrawsItsRequest) {
    HeadlessApp h;
    h.frame();
    SettingsApp& app = h.app();

    ASSERT_EQ(start(app, 1, Kind::Effect, kPower, R"({"SetProfile":{"profile":"Balanced"}})").state,
              StartState::Pending);
    EXPECT_FALSE(app.operation_requests().get().empty());

    // Passing true cancels the handed-off request: it is withdrawn from the cell, the slot is
    // freed and the status goes back to Idle, so a new device-local start is Pending again.
    const auto cancelled = app.poll_resource_operation(invocation(1), true, {});
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->state, PollState::Cancelled);
    EXPECT_EQ(cancelled->message, "the operation was cancelled");
    EXPECT_TRUE(app.operation_requests().get().empty());
    EXPECT_FALSE(app.commands().device_local_in_flight());
    EXPECT_TRUE(std::holds_alternative<operation_status::Idle>(app.operation_status().get()));
    EXPECT_EQ(start(app, 2, Kind::Effect, kTimeDate, kHourCycle).state, StartState::Pending);
}

TEST(SettingsAppOperations, AccountRequestsTravelThroughTheAccountRequestCell) {
    HeadlessApp h;
    h.frame();
    SettingsApp& app = h.app();
    EXPECT_EQ(app.account_requests().get().tag, AccountRequest::Tag::None);

    // A navigation is invoked rather than started, so it is answered Handled at once; its request
    // goes to the account cell tagged Open, with the id taken from the payload.
    const auto answer = app.invoke_resource_operation(
        Kind::Navigation, "settings.account-operation", R"({"Open":{"id":"work-mail"}})", {});
    EXPECT_EQ(answer.state, mirn::toolkit::InvokeOutcome::State::Handled) << answer.message;
    EXPECT_EQ(app.selected(), Section::ExternalAccounts);
    const AccountRequest request = app.account_requests().get();
    EXPECT_EQ(request.tag, AccountRequest::Tag::Open);
    EXPECT_EQ(request.account_id, "work-mail");
}

}  // namespace
}  // namespace settings
