/*
 * Tests how OperationCommands routes each served command by its name and operation kind. invoke
 * answers navigation-style requests inline by selecting a section, publishing an account request
 * or posting an update request. start sends device-local effects to the host's executor, account
 * and provider commands to their own handlers, and the rest to the children through default_start.
 * poll matches the host's device-local status against the key the executor returned, frees that
 * key on an outcome or on a cancel the host can withdraw, and passes other invocations to
 * default_poll only while a shell exists. Each case builds a fresh FakeHost and reads its records
 * afterwards.
 */
#include "commands/operation_entries.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "commands/served_commands.hpp"
#include "fake_host.hpp"
#include "support/accounts_testing.hpp"

namespace settings {
namespace {

using mirn::actions::OperationKind;
using mirn::toolkit::InvokeOutcome;
using mirn::toolkit::PollOutcome;
using mirn::toolkit::StartOutcome;
using testing::FakeHost;
using testing::invocation;
using Tag = AccountRequest::Tag;

constexpr auto kConfig = OperationKind::Configuration;
constexpr auto kEffect = OperationKind::Effect;
constexpr auto kNav = OperationKind::Navigation;
// A kind value outside the three named above; the reauthenticate case shows an account request
// accepted with it.
constexpr auto kAbove = static_cast<OperationKind>(7);

constexpr std::string_view kAccountCmd = "settings.account-operation";
constexpr std::string_view kMismatch = "operation kind does not match account operation";

// Adding bools counts the served names that are device-local, which must come to 14; open-pane and
// the account and provider commands are not among them.
TEST(ServedCommands, FourteenDeviceLocalCommandsBetweenAccountsAndProviders) {
    int device_local = 0;
    for (const auto name : kServedOperationNames) device_local += is_device_local_command(name);
    EXPECT_EQ(device_local, 14);
    EXPECT_FALSE(is_device_local_command("settings.open-pane"));
    EXPECT_FALSE(is_device_local_command("settings.account-operation"));
    EXPECT_FALSE(is_device_local_command("settings.agent-provider-operation"));
    EXPECT_TRUE(is_device_local_command("settings.update-operation"));
    EXPECT_TRUE(is_device_local_command("settings.device-mesh-operation"));
}

// selected is the last section the host must have been asked to show, or none at all; request is
// the first account request it must have received, or none.
struct InvokeCase {
    const char* name;
    OperationKind kind;
    std::string_view command;
    std::string_view payload;
    InvokeOutcome expected;
    std::optional<Section> selected;
    std::optional<AccountRequest> request;
};

// Account variants need their kind: SubmitForm and SubmitReauthentication need Effect, while Open,
// Edit, Add, Reauthenticate and the cancels need Navigation or above. A mismatched or unknown-kind
// account command still selects its section, but an unreadable payload selects nothing. Edit is
// published as an Open request.
TEST(OperationCommandsInvoke, AnswersEachCommandAndKind) {
    const InvokeCase cases[] = {
        {"open pane about",
         kNav,
         "settings.open-pane",
         R"("about")",
         InvokeOutcome::handled(),
         Section::About,
         {}},
        {"open pane unknown id",
         kNav,
         "settings.open-pane",
         R"("nowhere")",
         InvokeOutcome::failed("Settings pane is no longer available"),
         {},
         {}},
        {"open pane as effect",
         kEffect,
         "settings.open-pane",
         R"("about")",
         InvokeOutcome::not_handled(),
         {},
         {}},
        {"open pane not a text",
         kNav,
         "settings.open-pane",
         "[1]",
         InvokeOutcome::failed("invalid type: sequence, expected a string at line 1 column 1"),
         {},
         {}},
        {"review rollback",
         kNav,
         "settings.update-operation",
         R"("ReviewRollback")",
         InvokeOutcome::handled(),
         Section::Updates,
         {}},
        {"update other variant",
         kNav,
         "settings.update-operation",
         R"("Check")",
         InvokeOutcome::failed("operation kind does not match update operation"),
         {},
         {}},
        {"update as effect",
         kEffect,
         "settings.update-operation",
         R"("ReviewRollback")",
         InvokeOutcome::not_handled(),
         {},
         {}},
        {"device-local as navigation",
         kNav,
         "settings.power-operation",
         R"("Refresh")",
         InvokeOutcome::not_handled(),
         {},
         {}},
        {"provider not effect",
         kNav,
         "settings.agent-provider-operation",
         R"({"Remove":{"id":"a"}})",
         InvokeOutcome::failed("provider configuration requires an effect operation"),
         {},
         {}},
        {"unknown command", kNav, "settings.nothing", "null", InvokeOutcome::not_handled(), {}, {}},
        {"account configuration",
         kConfig,
         kAccountCmd,
         R"("SubmitForm")",
         InvokeOutcome::failed(std::string(kMismatch)),
         Section::ExternalAccounts,
         {}},
        {"submit form", kEffect, kAccountCmd, R"("SubmitForm")", InvokeOutcome::handled(),
         Section::ExternalAccounts, AccountRequest{Tag::SubmitForm, 0, ""}},
        {"submit reauthentication", kEffect, kAccountCmd, R"("SubmitReauthentication")",
         InvokeOutcome::handled(), Section::ExternalAccounts,
         AccountRequest{Tag::SubmitReauthentication, 0, ""}},
        {"effect open",
         kEffect,
         kAccountCmd,
         R"({"Open":{"id":"a1"}})",
         InvokeOutcome::failed(std::string(kMismatch)),
         Section::ExternalAccounts,
         {}},
        {"add webdav", kNav, kAccountCmd, R"({"Add":{"kind":"webdav"}})", InvokeOutcome::handled(),
         Section::ExternalAccounts, AccountRequest{Tag::Add, 2, ""}},
        {"add unknown kind",
         kNav,
         kAccountCmd,
         R"({"Add":{"kind":"ftp"}})",
         InvokeOutcome::failed("unknown account kind"),
         Section::ExternalAccounts,
         {}},
        {"open", kNav, kAccountCmd, R"({"Open":{"id":"a1"}})", InvokeOutcome::handled(),
         Section::ExternalAccounts, AccountRequest{Tag::Open, 0, "a1"}},
        {"edit is open", kNav, kAccountCmd, R"({"Edit":{"id":"a1"}})", InvokeOutcome::handled(),
         Section::ExternalAccounts, AccountRequest{Tag::Open, 0, "a1"}},
        {"reauthenticate above navigation", kAbove, kAccountCmd, R"({"Reauthenticate":{"id":"a1"}})",
         InvokeOutcome::handled(), Section::ExternalAccounts,
         AccountRequest{Tag::Reauthenticate, 0, "a1"}},
        {"cancel form", kNav, kAccountCmd, R"("CancelForm")", InvokeOutcome::handled(),
         Section::ExternalAccounts, AccountRequest{Tag::CancelForm, 0, ""}},
        {"cancel reauthentication", kNav, kAccountCmd, R"("CancelReauthentication")",
         InvokeOutcome::handled(), Section::ExternalAccounts,
         AccountRequest{Tag::CancelReauthentication, 0, ""}},
        {"navigation test",
         kNav,
         kAccountCmd,
         R"({"Test":{"id":"a1"}})",
         InvokeOutcome::failed(std::string(kMismatch)),
         Section::ExternalAccounts,
         {}},
        {"navigation submit",
         kNav,
         kAccountCmd,
         R"("SubmitForm")",
         InvokeOutcome::failed(std::string(kMismatch)),
         Section::ExternalAccounts,
         {}},
        {"unreadable account payload",
         kNav,
         kAccountCmd,
         R"({"Open":{}})",
         InvokeOutcome::failed("missing field `id` at line 1 column 10"),
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        OperationCommands commands(host);
        // invoke runs a second time to stream the message, so a case may select twice; the checks
        // use back() and front(), which tolerate that.
        EXPECT_EQ(commands.invoke(c.kind, c.command, c.payload), c.expected)
            << commands.invoke(c.kind, c.command, c.payload).message;
        if (c.selected) {
            ASSERT_FALSE(host.selected.empty());
            EXPECT_EQ(host.selected.back(), *c.selected);
        } else {
            EXPECT_TRUE(host.selected.empty());
        }
        if (c.request) {
            ASSERT_FALSE(host.requests.empty());
            EXPECT_EQ(host.requests.front(), *c.request);
        } else {
            EXPECT_TRUE(host.requests.empty());
        }
    }
}

// The review is posted under the key "command:payload" and leaves the status Idle; FakeHost takes
// only one post, so the second invoke is still handled though its post is dropped.
TEST(OperationEntries, TheRollbackReviewIsPostedForTheUpdatesPaneWithoutAStatus) {
    FakeHost host;
    OperationCommands commands(host);
    EXPECT_EQ(commands.invoke(OperationKind::Navigation, "settings.update-operation",
                              R"("ReviewRollback")"),
              InvokeOutcome::handled());
    ASSERT_EQ(host.posted.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<actions::UpdateOperation>(host.posted[0].operation));
    EXPECT_EQ(host.posted[0].key, R"(settings.update-operation:"ReviewRollback")");
    EXPECT_EQ(host.status, OperationStatus(operation_status::Idle{}));
    // A request already waiting stays; the review is still opened on the page.
    EXPECT_EQ(commands.invoke(OperationKind::Navigation, "settings.update-operation",
                              R"("ReviewRollback")"),
              InvokeOutcome::handled());
    EXPECT_EQ(host.posted.size(), 1U);
    // Another variant posts nothing.
    FakeHost other;
    OperationCommands refused(other);
    refused.invoke(OperationKind::Navigation, "settings.update-operation", R"("Check")");
    EXPECT_TRUE(other.posted.empty());
}

struct StartCase {
    const char* name;
    OperationKind kind;
    std::string_view command;
    std::string_view payload;
    StartOutcome expected;
    int executor_calls;
    int default_starts;
    std::vector<AccountRequest> requests;
};

// Device-local effects go to the executor and stay pending; device-local navigation and open-pane
// go to default_start, whose not_handled is passed back. Account requests complete at once once
// published, a provider change stays pending on its worker, and a mismatch or an unreadable
// payload fails without touching either path.
TEST(OperationCommandsStart, RoutesByCommandAndKind) {
    const StartCase cases[] = {
        {"device-local effect",
         kEffect,
         "settings.audio-operation",
         R"("Refresh")",
         StartOutcome::pending(),
         1,
         0,
         {}},
        {"device-local navigation goes to the children",
         kNav,
         "settings.audio-operation",
         R"("Refresh")",
         StartOutcome::not_handled(),
         0,
         1,
         {}},
        {"open pane goes to the children",
         kNav,
         "settings.open-pane",
         R"("about")",
         StartOutcome::not_handled(),
         0,
         1,
         {}},
        // Carried out on the providers' worker; its poll answers.
        {"provider goes to its worker",
         kEffect,
         "settings.agent-provider-operation",
         R"({"Remove":{"id":"x"}})",
         StartOutcome::pending(),
         0,
         0,
         {}},
        {"account configuration",
         kConfig,
         kAccountCmd,
         R"("SubmitForm")",
         StartOutcome::failed(std::string(kMismatch)),
         0,
         0,
         {}},
        {"account submit as effect",
         kEffect,
         kAccountCmd,
         R"("SubmitForm")",
         StartOutcome::completed({}),
         0,
         0,
         {AccountRequest{Tag::SubmitForm, 0, ""}}},
        {"account open as navigation",
         kNav,
         kAccountCmd,
         R"({"Open":{"id":"a"}})",
         StartOutcome::completed({}),
         0,
         0,
         {AccountRequest{Tag::Open, 0, "a"}}},
        {"account add unknown kind",
         kNav,
         kAccountCmd,
         R"({"Add":{"kind":"x"}})",
         StartOutcome::failed("unknown account kind"),
         0,
         0,
         {}},
        {"account open as effect",
         kEffect,
         kAccountCmd,
         R"({"Open":{"id":"a"}})",
         StartOutcome::failed(std::string(kMismatch)),
         0,
         0,
         {}},
        {"account test as navigation",
         kNav,
         kAccountCmd,
         R"({"Test":{"id":"a"}})",
         StartOutcome::failed(std::string(kMismatch)),
         0,
         0,
         {}},
        {"account payload unreadable",
         kEffect,
         kAccountCmd,
         "{",
         StartOutcome::failed("EOF while parsing an object at line 1 column 1"),
         0,
         0,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::mirn::account_store::testing::TempDir temp;
        FakeHost host;
        // Provider files live in the case's temporary folder, so the provider worker writes
        // nowhere else.
        host.files = {temp.path() / "agent-providers.json", temp.path() / "keys"};
        OperationCommands commands(host);
        const StartOutcome answer = commands.start(invocation(1), c.kind, c.command, c.payload, {});
        EXPECT_EQ(answer, c.expected) << answer.message;
        EXPECT_EQ(host.executor_calls, c.executor_calls);
        EXPECT_EQ(host.default_starts, c.default_starts);
        EXPECT_EQ(host.requests, c.requests);
        // A change left on the providers' worker ends before its folder goes.
        while (c.command == "settings.agent-provider-operation" &&
               answer == StartOutcome::pending() && !commands.poll(invocation(1), false, {})) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// The executor's refusal message becomes the failure, and no key is recorded.
TEST(OperationCommandsStart, ExecutorRefusalIsPassedOnAndNothingIsInFlight) {
    FakeHost host;
    host.executor_answer =
        device_local::Refused{"another device-local Settings operation is still running"};
    OperationCommands commands(host);
    EXPECT_EQ(commands.start(invocation(1), kEffect, "settings.power-operation", R"("Refresh")", {}),
              StartOutcome::failed("another device-local Settings operation is still running"));
    EXPECT_FALSE(commands.device_local_in_flight());
}

struct DevicePollCase {
    const char* name;
    OperationStatus status;
    std::optional<PollOutcome> expected;
    bool still_in_flight;
};

// Only a finished status carrying the recorded key "k" answers, and it clears the key and
// publishes Idle once. children_poll is set so that a nullopt answer shows the recorded invocation
// was not passed on to the children.
TEST(OperationCommandsPoll, DeviceLocalAnswersOnlyForTheRecordedKey) {
    const auto id = invocation(9);
    const DevicePollCase cases[] = {
        {"idle or running", operation_status::Running{"k"}, std::nullopt, true},
        {"succeeded", operation_status::Succeeded{"k", "time zone updated"},
         PollOutcome::completed(id, "time zone updated"), false},
        {"failed", operation_status::Failed{"k", "input value must be between 0.0 and 1.0"},
         PollOutcome::failed(id, "device_local_operation_failed",
                             "input value must be between 0.0 and 1.0"),
         false},
        {"another key", operation_status::Succeeded{"other", "done"}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.children_poll = PollOutcome::completed(id, "from a child");
        OperationCommands commands(host);
        ASSERT_EQ(commands.start(id, kEffect, "settings.power-operation", R"("Refresh")", {}),
                  StartOutcome::pending());
        host.status = c.status;
        EXPECT_EQ(commands.poll(id, false, {}), c.expected);
        EXPECT_EQ(commands.device_local_in_flight(), c.still_in_flight);
        EXPECT_EQ(commands.device_local_key().has_value(), c.still_in_flight);
        EXPECT_EQ(host.idle_published, c.still_in_flight ? 0 : 1);
    }
}

// A cancel abandons key "k" unless its result is already there. Every case ends with no key
// recorded, one Idle published and a new start accepted.
TEST(OperationCommandsPoll, CancellingAStillRunningDeviceLocalOperationEndsIt) {
    const auto id = invocation(9);
    struct Case {
        const char* name;
        OperationStatus status;
        std::optional<PollOutcome> expected;
        bool abandons;
    };
    const Case cases[] = {
        // Still running (or its key was overtaken): the executor ends it and the poll says so.
        {"running", operation_status::Running{"k"},
         PollOutcome::cancelled(id, "the operation was cancelled"), true},
        {"another key", operation_status::Succeeded{"other", "done"},
         PollOutcome::cancelled(id, "the operation was cancelled"), true},
        // Already finished: the result stands.
        {"finished", operation_status::Succeeded{"k", "time zone updated"},
         PollOutcome::completed(id, "time zone updated"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        OperationCommands commands(host);
        ASSERT_EQ(commands.start(id, kEffect, "settings.power-operation", R"("Refresh")", {}),
                  StartOutcome::pending());
        host.status = c.status;
        EXPECT_EQ(commands.poll(id, true, {}), c.expected);
        EXPECT_FALSE(commands.device_local_in_flight());
        EXPECT_FALSE(commands.device_local_key().has_value());
        EXPECT_EQ(host.idle_published, 1);
        if (c.abandons) {
            ASSERT_EQ(host.abandoned.size(), 1U);
            EXPECT_EQ(host.abandoned[0].first, "k");
        } else {
            EXPECT_TRUE(host.abandoned.empty());
        }
        // The next device-local operation is accepted.
        EXPECT_EQ(
            commands.start(invocation(10), kEffect, "settings.power-operation", R"("Refresh")", {}),
            StartOutcome::pending());
    }
}

// An operation its pane or a worker already carries out lands whatever the caller does: a
// cancel then leaves it pending, and the caller learns its true outcome from a later poll.
TEST(OperationCommandsPoll, ACancelAfterTheChangeWasUnderWayWaitsForItsOutcome) {
    // With withdrawable false, abandoning fails, so the cancelling poll gives nothing, keeps the
    // key and publishes no Idle; the next poll then delivers the real result.
    const auto id = invocation(9);
    FakeHost host;
    host.withdrawable = false;
    OperationCommands commands(host);
    ASSERT_EQ(commands.start(id, kEffect, "settings.power-operation", R"("Refresh")", {}),
              StartOutcome::pending());
    host.status = operation_status::Running{"k"};
    EXPECT_EQ(commands.poll(id, true, {}), std::nullopt);
    EXPECT_TRUE(commands.device_local_in_flight());
    EXPECT_EQ(host.idle_published, 0);
    host.status = operation_status::Succeeded{"k", "time zone updated"};
    EXPECT_EQ(commands.poll(id, false, {}), PollOutcome::completed(id, "time zone updated"));
    EXPECT_FALSE(commands.device_local_in_flight());
}

// With no device-local operation recorded for this id, the poll goes to default_poll while a shell
// exists and gets nothing once it does not.
TEST(OperationCommandsPoll, OtherInvocationsGoToTheChildrenOnlyWithAShell) {
    FakeHost host;
    const auto id = invocation(3);
    host.children_poll = PollOutcome::cancelled(id, "child");
    OperationCommands commands(host);
    EXPECT_EQ(commands.poll(id, false, {}), host.children_poll);
    host.shell = false;
    EXPECT_EQ(commands.poll(id, false, {}), std::nullopt);
}

}  // namespace
}  // namespace settings
