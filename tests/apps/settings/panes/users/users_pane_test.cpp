// The Users pane's changes: the operations the executor hands over, each answered under its key,
// and the presses of the account and identity rows.

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "preferences/control_doc.hpp"
#include "support/accounts_testing.hpp"
#include "users_harness.hpp"

namespace settings::testing {
namespace {

using mirn::identities::testing::MadeIdentity;

// Status that a row press must leave unchanged and that a stale request falls back to.
const OperationStatus kIdle = operation_status::Idle{};

TEST(UsersPane, HandedOperationsEndSucceededOrFailedUnderTheirKey) {
    struct Case {
        const char* name;
        UserOperation operation;
        bool succeeds;
        std::string message;
        std::vector<std::string> calls;
    };
    // A change to a value the account already holds still succeeds with the usual message, but
    // makes no backend call.
    const Case cases[] = {
        {"role already held", user_op::SetAdmin{"lee", true}, true, "User account updated.", {}},
        {"automatic login already off",
         user_op::SetAutologin{"kim", false},
         true,
         "User account updated.",
         {}},
        {"new role",
         user_op::SetAdmin{"kim", true},
         true,
         "User account updated.",
         {"role kim admin"}},
        {"automatic login on",
         user_op::SetAutologin{"kim", true},
         true,
         "User account updated.",
         {"autologin kim on"}},
        {"removal",
         user_op::Remove{"kim", false},
         true,
         "User account updated.",
         {"delete kim keep"}},
        {"signed-in user",
         user_op::SetAutologin{"dana", true},
         false,
         "User account is no longer available.",
         {}},
        {"signed-in removal",
         user_op::Remove{"dana", true},
         false,
         "User account is no longer available.",
         {}},
        {"unknown user",
         user_op::SetAdmin{"ghost", true},
         false,
         "User account is no longer available.",
         {}},
    };
    // A fresh harness per case keeps the backend's call list and the pane's message from leaking
    // between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsersHarness harness;
        // harness.hand runs the operation to its end and returns the final status.
        const OperationStatus status = harness.hand(c.operation);
        EXPECT_EQ(status,
                  c.succeeds ? succeeded(c.operation, c.message) : failed(c.operation, c.message));
        EXPECT_EQ(harness.backend->calls, c.calls);
        // Success leaves no message on the page; failure puts the same text there as in the
        // status.
        EXPECT_EQ(harness.state().message,
                  c.succeeds ? std::nullopt : std::optional<std::string>(c.message));
    }
}

TEST(UsersPane, AChangeWaitsOnItsServiceOffTheInterfaceThreadAndEndsWhenItAnswers) {
    UsersHarness harness;
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    // Each backend call blocks on the shared future, so the service answers only when the promise
    // is set.
    harness.backend->before_each = [answered] { answered.wait(); };
    const UserOperation operation = user_op::SetAdmin{"kim", true};
    // The turn that hands the change over returns while the service has not answered.
    EXPECT_EQ(harness.fixture.hand(operation),
              OperationStatus(operation_status::Running{user_key(operation)}));
    (void)mirn::ui::controls::ControlDocument(harness.fixture.document())
        .key("settings.users.autologin.lee")
        .write_bool(true);
    // This turn picks up the row press while the service still blocks, and the status stays
    // Running because the change runs off the interface thread.
    harness.fixture.turn();
    EXPECT_EQ(harness.fixture.cells().status.get(),
              OperationStatus(operation_status::Running{user_key(operation)}));
    // Releasing the promise lets both queued calls run. settle then waits until the pane is idle
    // again.
    answer.set_value();
    harness.fixture.settle();
    EXPECT_EQ(harness.fixture.cells().status.get(), succeeded(operation, "User account updated."));
    // Changes are made one after another, in the order they were asked for.
    EXPECT_EQ(harness.backend->calls,
              (std::vector<std::string>{"role kim admin", "autologin lee on"}));
    // Rows are in device order, dana, lee, kim, so index 2 is kim and index 1 is lee.
    EXPECT_TRUE(harness.state().users[2].administrator);
    EXPECT_TRUE(harness.state().users[1].automatic_login);
}

// Another program adds an account while the page is open: the page follows the file the accounts
// are read from (here the simulated device's document, as MIRN_USER_DATABASE_DIR's passwd and
// group on a machine), not the machine's own account files.
TEST(UsersPane, AnAccountAnotherProgramAddsIsShownWhileThePageIsOpen) {
    UsersHarness harness;
    ASSERT_FALSE(harness.shows_text("ana \u00b7 UID 1003"));
    mirn::sim_device::Json accounts = three_accounts();
    accounts.push_back(account("ana", "Ana Diaz", 1003, false));
    // The new account is written only to the device document, not through the pane.
    set_device_users(accounts);
    // The change is heard on the page's watch and read on its account worker.
    EXPECT_TRUE(
        harness.fixture.settles_to([&] { return harness.shows_text("ana \u00b7 UID 1003"); }));
}

TEST(UsersPane, AnUnchangedRoleLeavesTheDeviceAsItWas) {
    UsersHarness harness;
    // The whole device document is kept as text so any rewrite at all would show.
    const std::string before = harness.fixture.home().device_document();
    // kim is already standard, so no write should reach the device.
    harness.hand(user_op::SetAdmin{"kim", false});
    EXPECT_EQ(harness.fixture.home().device_document(), before);
}

TEST(UsersPane, ADeviceRefusalFailsTheOperationAndShowsItsText) {
    UsersHarness harness;
    // Kim was replaced under another uid since the pane listed the accounts.
    set_device_users(mirn::sim_device::Json::array(
        {account("dana", "Dana Reyes", 1000, true), account("kim", "Kim Ito", 2000, false)}));
    const UserOperation remove = user_op::Remove{"kim", true};
    // The backend's refusal text becomes the operation's failure message unchanged.
    EXPECT_EQ(harness.hand(remove), failed(remove, "user \"kim\" changed; refresh and try again"));
    EXPECT_TRUE(harness.shows_text("user \"kim\" changed; refresh and try again"));
    // The lists are read again after the failure: Kim's row now shows the new uid.
    EXPECT_TRUE(harness.shows_text("kim \u00b7 UID 2000"));
}

TEST(UsersPane, AStaleRequestIsTakenButNeverActedOn) {
    UsersHarness harness;
    const UserOperation operation = user_op::SetAdmin{"kim", true};
    // The request is published straight onto the cell, and the status is then set to Idle behind
    // it.
    harness.fixture.cells().requests.publish(OperationRequest{operation, user_key(operation)});
    harness.fixture.cells().status.publish(operation_status::Idle{});
    harness.fixture.settle();
    // The request cell is emptied, so the request is not taken up again on later turns.
    EXPECT_TRUE(harness.fixture.cells().requests.get().empty());
    EXPECT_EQ(harness.fixture.cells().status.get(), kIdle);
    EXPECT_TRUE(harness.backend->calls.empty());
    // The page says the command was ignored, though the status stays Idle.
    EXPECT_EQ(harness.state().message, "Ignored a stale user-management command.");
    EXPECT_TRUE(harness.shows_text("Ignored a stale user-management command."));
}

// Row presses call the backend directly and never go through the operation status cell.
TEST(UsersPane, RowPressesChangeTheDeviceWithoutTouchingTheStatus) {
    UsersHarness harness;
    harness.press("settings.users.role.kim");
    harness.press("settings.users.autologin.lee");
    EXPECT_EQ(harness.backend->calls,
              (std::vector<std::string>{"role kim admin", "autologin lee on"}));
    const auto users = harness.device_users();
    EXPECT_EQ(users["accounts"][2]["administrator"], true);
    // automatic_login holds one account name, not a flag on each account.
    EXPECT_EQ(users["automatic_login"], "lee");
    EXPECT_EQ(harness.fixture.cells().status.get(), kIdle);
    EXPECT_TRUE(harness.state().users[2].administrator);
    EXPECT_TRUE(harness.state().users[1].automatic_login);
}

// Only one row can wait on a removal confirmation at a time.
TEST(UsersPane, ThePendingRemovalMovesBetweenRowsAndAConfirmationEndsIt) {
    UsersHarness harness;
    EXPECT_EQ(harness.label_of("settings.users.remove.kim"), "Remove\u2026");
    harness.press("settings.users.remove.kim");
    EXPECT_EQ(harness.label_of("settings.users.confirm_remove_keep.kim"), "Remove, keep files");
    EXPECT_EQ(harness.label_of("settings.users.confirm_remove.kim"), "Remove account and files");
    EXPECT_EQ(harness.label_of("settings.users.remove.lee"), "Remove\u2026");
    EXPECT_EQ(harness.label_of("settings.users.confirm_remove.lee"), "");

    // Pressing lee's Remove… moves the pending removal from kim to lee, and still no backend call
    // is made.
    harness.press("settings.users.remove.lee");
    EXPECT_EQ(harness.label_of("settings.users.confirm_remove.lee"), "Remove account and files");
    EXPECT_EQ(harness.label_of("settings.users.confirm_remove.kim"), "");
    EXPECT_EQ(harness.label_of("settings.users.remove.kim"), "Remove\u2026");
    EXPECT_TRUE(harness.backend->calls.empty());

    // The keep variant removes the account but keeps its files, which shows as "delete lee keep".
    harness.press("settings.users.confirm_remove_keep.lee");
    EXPECT_EQ(harness.backend->calls, (std::vector<std::string>{"delete lee keep"}));
    EXPECT_EQ(harness.state().pending_user_removal, std::nullopt);
    EXPECT_EQ(harness.device_users()["accounts"].size(), 2U);
    // lee's row is gone, so its Remove… button no longer exists.
    EXPECT_EQ(harness.label_of("settings.users.remove.lee"), "");
}

TEST(UsersPane, AFailedCreateKeepsTheFormAsTypedAndLeavesNoAccount) {
    UsersHarness harness;
    ASSERT_EQ(harness.fixture.activate("settings.users.add", "click").state,
              mirn::ui::host::OutcomeState::Completed);
    harness.fixture.settle();
    ASSERT_TRUE(harness.state().form_open);
    harness.fixture.activate("users.form.full_name", "set-value", "Ana Diaz");
    // Spaces around the name are trimmed before the create call, which receives "ana".
    harness.fixture.activate("users.form.username", "set-value", " ana ");
    // Five characters, which the backend refuses because a password needs at least 10.
    harness.fixture.activate("users.form.password", "set-value", "short");
    harness.fixture.settle();
    harness.fixture.activate("settings.users.save", "click");
    harness.fixture.settle();

    // The create was attempted and refused, so the device still lists three accounts.
    EXPECT_EQ(harness.backend->calls, (std::vector<std::string>{"create ana Ana Diaz"}));
    EXPECT_TRUE(harness.state().form_open);
    EXPECT_EQ(harness.state().message, "the password must be at least 10 characters");
    // What was typed stays to be mended, the password too (in its secret buffer only).
    EXPECT_EQ(
        doc_text(harness.fixture.document(), mirn::collab::ObjId::root(), "users.form.username"),
        " ana ");
    EXPECT_EQ(
        doc_text(harness.fixture.document(), mirn::collab::ObjId::root(), "users.form.full_name"),
        "Ana Diaz");
    EXPECT_EQ(harness.device_users()["accounts"].size(), 3U);
    // The password never reached the document.
    EXPECT_EQ(harness.fixture.home().device_document().find("short"), std::string::npos);

    // A second save with a long enough password succeeds and closes the form.
    harness.fixture.activate("users.form.full_name", "set-value", "Ana Diaz");
    harness.fixture.activate("users.form.username", "set-value", "ana");
    harness.fixture.activate("users.form.password", "set-value", "a long passphrase");
    harness.fixture.settle();
    harness.fixture.activate("settings.users.save", "click");
    harness.fixture.settle();
    EXPECT_FALSE(harness.state().form_open);
    EXPECT_EQ(harness.state().message, std::nullopt);
    const auto users = harness.device_users()["accounts"];
    ASSERT_EQ(users.size(), 4U);
    EXPECT_EQ(users[3]["name"], "ana");
    EXPECT_EQ(users[3]["password_set"], true);
    // The new account takes uid 1003, one past kim's 1002.
    EXPECT_TRUE(harness.shows_text("ana \u00b7 UID 1003"));
}

// "Add user" opens its form under itself, with the keyboard in Full name, and nothing above the
// button moves; Cancel gives the keyboard back to it. The form opened above the card, pushing
// the button down, and its refusal stood above the form.
TEST(UsersPane, TheFormOpensUnderAddUserAndCancelGoesBackToIt) {
    UsersHarness harness;
    // Finds a shown node by id and returns a copy, or nothing when that id is not shown.
    const auto node = [&](std::string_view id) {
        for (const auto& shown : harness.nodes()) {
            if (shown.id == id) return std::optional(shown);
        }
        return std::optional<mirn::toolkit::AccessibilityNode>();
    };
    const auto add_before = node("settings.users.add");
    ASSERT_TRUE(add_before.has_value());
    harness.fixture.activate("settings.users.add", "click");
    harness.fixture.settle();
    const auto add = node("settings.users.add");
    const auto name = node("users.form.full_name");
    ASSERT_TRUE(add.has_value());
    ASSERT_TRUE(name.has_value());
    // Opening the form does not move the Add user button.
    EXPECT_EQ(add->bounds.y0, add_before->bounds.y0);
    EXPECT_TRUE(name->focused);
    EXPECT_GE(name->bounds.y0, add->bounds.y1);
    // The form begins below the button and no more than 160 units under it.
    EXPECT_LE(name->bounds.y0 - add->bounds.y1, 160.0);

    // Only a user name is given, so saving is refused and the message is set.
    harness.fixture.activate("users.form.username", "set-value", "ana");
    harness.fixture.activate("settings.users.save", "click");
    harness.fixture.settle();
    const auto create = node("settings.users.save");
    ASSERT_TRUE(harness.state().message.has_value());
    std::optional<mirn::toolkit::AccessibilityNode> refusal;
    for (const auto& shown : harness.nodes()) {
        // Any node whose label equals the message counts as the refusal; the last one found is
        // kept.
        if (shown.label == *harness.state().message) refusal = shown;
    }
    ASSERT_TRUE(create.has_value());
    ASSERT_TRUE(refusal.has_value());
    // The refusal sits below the save button.
    EXPECT_GE(refusal->bounds.y0, create->bounds.y1);

    harness.fixture.activate("settings.users.cancel", "click");
    harness.fixture.settle();
    EXPECT_FALSE(harness.state().form_open);
    const auto back = node("settings.users.add");
    ASSERT_TRUE(back.has_value());
    // After Cancel, focus is back on Add user.
    EXPECT_TRUE(back->focused);
}

TEST(UsersPane, CancelClosesTheFormAndForgetsWhatWasTyped) {
    UsersHarness harness;
    harness.press("settings.users.add");
    harness.fixture.activate("users.form.username", "set-value", "ana");
    harness.fixture.settle();
    harness.fixture.activate("settings.users.cancel", "click");
    harness.fixture.settle();
    EXPECT_FALSE(harness.state().form_open);
    // Cancel clears the typed user name from the document as well as closing the form.
    EXPECT_EQ(
        doc_text(harness.fixture.document(), mirn::collab::ObjId::root(), "users.form.username"),
        "");
    EXPECT_TRUE(harness.backend->calls.empty());
}

TEST(UsersPane, IdentityPressesActivateRemoveAndProtect) {
    mirn::account_store::testing::MemoryKeys keys(false);
    UsersHarness harness;
    harness.identities({{.id = "home", .label = "Home", .active = true, .protection = 1},
                        {.id = "old", .label = "Old laptop", .protection = 3},
                        {.id = "spare", .protection = 1}});
    // Using old makes it the active identity and takes that role away from home.
    harness.press("settings.users.identity.activate.old");
    ASSERT_EQ(harness.state().identities.size(), 3U);
    EXPECT_FALSE(harness.state().identities[0].active);
    EXPECT_TRUE(harness.state().identities[1].active);

    harness.press("settings.users.identity.protect.old");
    // Protecting old moves it from protection 3 to 1, and no message is left.
    EXPECT_EQ(harness.state().identities[1].protection, 1);
    EXPECT_EQ(harness.state().message, std::nullopt);

    harness.press("settings.users.identity.remove.spare");
    // The pending identity removal is on spare only; home still shows plain Remove….
    EXPECT_EQ(harness.label_of("settings.users.identity.confirm_remove.spare"), "Remove identity");
    EXPECT_EQ(harness.label_of("settings.users.identity.remove.home"), "Remove\u2026");
    harness.press("settings.users.identity.confirm_remove.spare");
    ASSERT_EQ(harness.state().identities.size(), 2U);
    EXPECT_EQ(harness.state().pending_identity_removal, std::nullopt);
    // Confirming removes spare from the list and deletes its folder in the identity directory.
    EXPECT_FALSE(std::filesystem::exists(*harness.identity_dir / "spare"));

    // The store's refusal shows like any other.
    harness.press("settings.users.identity.confirm_remove.old");
    // old became active above, so the store refuses to remove it.
    EXPECT_EQ(harness.state().message, "the active identity cannot be removed");
    // The refusal shows as a page message, and the status stays Idle.
    EXPECT_EQ(harness.fixture.cells().status.get(), kIdle);
}

// A press refused because the index no longer reads is answered by the identity card's line
// that says so, once; mended, the index is listed again and the refusal goes with that line.
TEST(UsersPane, APressRefusedOverADamagedIndexIsSaidOnceAndGoesOnceItReads) {
    UsersHarness harness;
    const std::vector<MadeIdentity> made = {{.id = "home", .active = true, .protection = 1},
                                            {.id = "old", .protection = 1}};
    harness.identities(made);
    const std::filesystem::path index = *harness.identity_dir / "identities.json";
    const std::string intact = read_text(index);
    // Truncating the index to "[{" makes it unreadable JSON without removing the identity folders.
    std::ofstream(index, std::ios::trunc) << "[{";
    harness.press("settings.users.identity.activate.old");
    // The press makes the pane read the index again and keep the reason it could not.
    ASSERT_TRUE(harness.state().identities_unread.has_value());
    const std::string reason = *harness.state().identities_unread;
    EXPECT_TRUE(harness.shows_text("Your identities could not be read: " + reason));
    EXPECT_FALSE(harness.shows_text("Could not apply that change"));
    std::size_t saying = 0;
    // The reason must appear on exactly one node, the identity card's line, so it is not also
    // shown as a generic failure.
    for (const auto& node : harness.nodes()) saying += node.label.find(reason) != std::string::npos;
    EXPECT_EQ(saying, 1U);

    // The intact index is restored, and any later press, here a role change, makes the pane list
    // identities again.
    std::ofstream(index, std::ios::trunc) << intact;
    harness.press("settings.users.role.kim");
    EXPECT_EQ(harness.state().identities.size(), 2U);
    EXPECT_EQ(harness.state().message, std::nullopt);
    EXPECT_FALSE(harness.shows_text("Could not apply that change"));
}

TEST(UsersPane, WithoutAnIdentityFolderTheIdentityPressesAnswerThatTheStoreIsUnavailable) {
    // The false argument leaves the harness without a known identity folder.
    UsersHarness harness("dana", false);
    // Not found is not none: the page says why it lists no identity.
    EXPECT_TRUE(harness.shows_text(
        "Your identities could not be read: no home folder is known for the identity folder"));
    EXPECT_FALSE(harness.shows_text(
        "No signing identity is available. Identity setup runs in your personal session; it "
        "never runs as root."));
    // The folder appears later: the list follows it, the store stays as the pane was made.
    mirn::identities::testing::make_identities(harness.fixture.home().root() / "ids",
                                               {{.id = "home", .protection = 3}});
    harness.identity_dir = harness.fixture.home().root() / "ids";
    // A press elsewhere makes the pane read the identity list again, which finds the new folder.
    harness.press("settings.users.role.kim");
    ASSERT_EQ(harness.state().identities.size(), 1U);
    harness.press("settings.users.identity.activate.home");
    // Listing works, but changes still go to the store made with the pane, which is unavailable.
    EXPECT_EQ(harness.state().message, "identity store is unavailable");
    harness.press("settings.users.identity.protect.home");
    EXPECT_EQ(harness.state().message, "identity store is unavailable");
    // The refused Use leaves home inactive.
    EXPECT_FALSE(harness.state().identities[0].active);
}

}  // namespace
}  // namespace settings::testing
