// The External Accounts pane's changes: the add and edit roads through the check to the files,
// the check's failures, time-outs and closed channels, re-authentication, removal behind its
// confirmation, and the rollbacks of a save whose files fail.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "accounts_harness.hpp"
#include "json/json.hpp"
#include "preferences/control_doc.hpp"
#include "support/long_list_reach.hpp"
#include "support/page_nodes.hpp"
#include "support/silent_secret_service.hpp"

namespace settings::testing {
namespace {

using Tag = AccountRequest::Tag;

// Reads a config entry as text for comparison. It gives the string when the key exists and holds a
// string, and "(none)" otherwise, so a missing or non-string value fails an expectation with
// readable output.
std::string config_text(const ::mirn::account_store::Account& account, std::string_view key) {
    const auto* value = account.config.find(key);
    return value != nullptr && value->as_string() != nullptr ? *value->as_string() : "(none)";
}

// Opens the mail add form and types a fixed display name, the address and the password, without
// saving, so each caller decides how the save is driven.
void fill_mail(AccountsHarness& h, const std::string& address, const std::string& password) {
    h.add_form(AccountKind::mail);
    h.type("accounts.form.name", "Work");
    h.type("accounts.form.identity", address);
    h.type("accounts.form.password", password);
}

// The server URL is typed with a trailing slash so that callers can check the stored server_url
// has it dropped.
void fill_caldav(AccountsHarness& h, const std::string& password) {
    h.add_form(AccountKind::caldav);
    h.type("accounts.form.name", "Team calendar");
    h.type("accounts.form.identity", "kim");
    h.type("accounts.form.server", "https://dav.example.com/dav/");
    h.type("accounts.form.password", password);
}

TEST(AccountsPane, AMailAccountIsSavedAfterItsCheckWithTheAddressAsLogin) {
    AccountsHarness h;
    fill_mail(h, "Kim@Example.com", "hunter2");
    h.save();
    ASSERT_EQ(h.prober->calls().size(), 1U);
    EXPECT_EQ(h.prober->calls()[0].id, "kim@example.com");
    EXPECT_EQ(h.prober->calls()[0].secret, "hunter2");
    const auto store = h.store();
    const auto* saved = store.get(AccountId("kim@example.com"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(config_text(*saved, "username"), "Kim@Example.com");
    EXPECT_EQ(h.secret("kim@example.com"), "hunter2");
    // After a successful save no journal remains and the form is closed.
    EXPECT_FALSE(h.journal_present());
    EXPECT_FALSE(h.state().form_kind.has_value());
    EXPECT_TRUE(h.shows_text("Kim@Example.com \u00b7 imap.example.com:993"));
}

TEST(AccountsPane, ANewCalDavAccountKeepsTheCheckedIdAndThePasswordAsTyped) {
    AccountsHarness h;
    // The password ends in a space, which must reach both the check and the vault unchanged.
    fill_caldav(h, "pass phrase ");
    h.save();
    ASSERT_EQ(h.prober->calls().size(), 1U);
    // The id is made before the check, so capturing it shows that the stored account and its
    // secret use the very id that was probed.
    const std::string checked = h.prober->calls()[0].id;
    EXPECT_EQ(checked.substr(0, 7), "caldav-");
    EXPECT_EQ(h.prober->calls()[0].secret, "pass phrase ");
    ASSERT_EQ(h.store().accounts.size(), 1U);
    EXPECT_EQ(h.store().accounts[0].id.as_str(), checked);
    EXPECT_EQ(config_text(h.store().accounts[0], "server_url"), "https://dav.example.com/dav");
    EXPECT_EQ(h.secret(checked), "pass phrase ");
}

TEST(AccountsPane, CheckFailuresShowOnTheFormAndWriteNothing) {
    struct Case {
        const char* name;
        // Each case scripts the prober before the form is filled, so the save meets that answer.
        void (*arrange)(ScriptedProber&);
        std::string message;
    };
    // "rejected" returns an error string that is shown as given; the vanished worker gives no
    // answer at all, which the pane reports with its own fixed message.
    const Case cases[] = {
        {"rejected",
         [](ScriptedProber& p) { p.answer(std::unexpected(std::string("IMAP sign-in failed"))); },
         "IMAP sign-in failed"},
        {"worker ended without answer", [](ScriptedProber& p) { p.vanish(); },
         "account check stopped unexpectedly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness per case keeps one case's files and state out of the next.
        AccountsHarness h;
        c.arrange(*h.prober);
        fill_mail(h, "kim@example.com", "wrong");
        h.save();
        EXPECT_EQ(h.state().form_message, c.message);
        EXPECT_TRUE(h.shows_text("Could not save: " + c.message));
        // The form stays open on the mail kind, with what was typed, so the save can be tried
        // again.
        EXPECT_EQ(h.state().form_kind, AccountKind::mail);
        EXPECT_TRUE(h.store().accounts.empty());
        EXPECT_FALSE(h.secret("kim@example.com").has_value());
        EXPECT_FALSE(h.journal_present());
    }
}

TEST(AccountsPane, ACheckThatNeverAnswersTimesOutWhenTheClockMovesAndASecondSaveStartsNone) {
    AccountsHarness h;
    // hold() makes the prober keep the call unanswered until release(), so the pane stays in its
    // pending state.
    h.prober->hold();
    fill_mail(h, "kim@example.com", "pw");
    h.press("settings.accounts.form.save");
    EXPECT_TRUE(h.state().account_check_pending);
    // The check has reached the prober, where it waits, before a second save is tried.
    ASSERT_TRUE(h.prober->wait_for_calls(1));
    // The pane asks for turns while it waits, so the answer is taken without input.
    EXPECT_FALSE(h.fixture.idle());
    EXPECT_TRUE(h.shows_text("Checking the account before saving\u2026"));
    // A second submit, by request and then by press, while the first check waits; the single
    // prober call counted after release shows that neither starts a check.
    h.request({Tag::SubmitForm, 0, {}});
    h.press("settings.accounts.form.save");
    // The harness clock is moved by hand: at 9 s the check still waits and one more second crosses
    // the limit, so the time-out falls after 9 s and by 10 s of that clock.
    h.now += std::chrono::seconds(9);
    h.fixture.turn();
    EXPECT_TRUE(h.state().account_check_pending);
    h.now += std::chrono::seconds(1);
    h.fixture.turn();
    EXPECT_FALSE(h.state().account_check_pending);
    EXPECT_EQ(h.state().form_message, "connection check timed out");
    EXPECT_TRUE(h.shows_text("Could not save: connection check timed out"));
    // The late answer is never read.
    h.prober->release();
    // Settling after release lets any late answer arrive; the unchanged message and the empty
    // store show it was dropped.
    h.settle_checks();
    EXPECT_EQ(h.prober->calls().size(), 1U);
    EXPECT_EQ(h.state().form_message, "connection check timed out");
    EXPECT_TRUE(h.store().accounts.empty());
}

TEST(AccountsPane, AnEmptyFormIsRefusedAndCancelClosesItWritingNothing) {
    AccountsHarness h;
    // The WebDAV form is used because it carries a server field, which the next line confirms.
    h.add_form(AccountKind::webdav);
    EXPECT_TRUE(h.has_node("accounts.form.server"));
    // Submitting with every field empty is refused by the pane itself, so the prober is never
    // called.
    h.request({Tag::SubmitForm, 0, {}});
    EXPECT_EQ(h.state().form_message, "enter a display name");
    EXPECT_TRUE(h.shows_text("Could not save: enter a display name"));
    // An add press while the form is open is taken and ignored.
    h.press("settings.accounts.add.mail");
    EXPECT_EQ(h.state().form_kind, AccountKind::webdav);
    h.request({Tag::CancelForm, 0, {}});
    EXPECT_FALSE(h.state().form_kind.has_value());
    EXPECT_TRUE(h.prober->calls().empty());
    // Opening and cancelling the form creates no accounts.json at all.
    EXPECT_FALSE(std::filesystem::exists(*h.dir / "accounts.json"));
}

TEST(AccountsPane, EditingFillsTheFormAndRechecksTheSavedSecret) {
    AccountsHarness h;
    // The account and its secret are seeded before the pane opens, so the edit form starts from
    // stored values.
    h.put_account(dav_account("webdav-1", "webdav", "https://files.example.com/dav"));
    h.put_secret("webdav-1", "saved secret");
    h.open();
    h.press("settings.accounts.edit.webdav-1");
    EXPECT_EQ(h.state().edit_id, "webdav-1");
    EXPECT_EQ(h.state().form_kind, AccountKind::webdav);
    EXPECT_EQ(doc_text(h.fixture.document(), mirn::collab::ObjId::root(), "accounts.form.server"),
              "https://files.example.com/dav");
    // Only the server is changed and the password field is left empty, so the check must use the
    // saved secret.
    h.type("accounts.form.server", "https://files.example.com/new/");
    h.save();
    ASSERT_EQ(h.prober->calls().size(), 1U);
    EXPECT_EQ(h.prober->calls()[0].secret, "saved secret");
    const auto store = h.store();
    const auto* saved = store.get(AccountId("webdav-1"));
    ASSERT_NE(saved, nullptr);
    // The trailing slash is dropped on save, while other config such as enabled is carried over
    // unchanged.
    EXPECT_EQ(config_text(*saved, "base_url"), "https://files.example.com/new");
    EXPECT_EQ(*saved->config.find("enabled"), mirn::json::Value(true));
    EXPECT_EQ(h.secret("webdav-1"), "saved secret");
}

TEST(AccountsPane, ReauthenticationReplacesOnlyTheSecret) {
    AccountsHarness h;
    h.put_account(mail_account("kim@example.com", "imap.example.com", 993));
    // caldav-1 gets no secret, so its reauth button press is ignored, while a direct
    // Reauthenticate request for it is still taken.
    h.put_account(dav_account("caldav-1", "caldav", "https://dav.example.com"));
    h.put_secret("kim@example.com", "old");
    h.open();
    // The row's flag counts only for an account with a saved secret.
    h.press("settings.accounts.reauth.caldav-1");
    EXPECT_FALSE(h.state().reauth_id.has_value());
    h.request({Tag::Reauthenticate, 0, "caldav-1"});
    EXPECT_EQ(h.state().reauth_id, "caldav-1");
    // Cancelling clears the first reauth so the next press starts from none.
    h.request({Tag::CancelReauthentication, 0, {}});
    h.press("settings.accounts.reauth.kim@example.com");
    ASSERT_EQ(h.state().reauth_id, "kim@example.com");
    EXPECT_TRUE(h.has_node("accounts.reauth.password"));

    // A password of only spaces counts as empty and is refused.
    h.type("accounts.reauth.password", "   ");
    h.press("settings.accounts.reauth.save");
    EXPECT_EQ(h.state().reauth_message, "enter a password or app password");
    EXPECT_TRUE(h.shows_text("Could not update credential: enter a password or app password"));

    // The serialized store is captured to show that a secret-only change leaves it identical.
    const std::string store_before = mirn::json::write(h.store());
    // Leading and trailing spaces of a non-blank password are kept through the check and the
    // vault.
    h.type("accounts.reauth.password", " new ");
    h.press("settings.accounts.reauth.save");
    h.settle_checks();
    EXPECT_EQ(h.prober->calls().back().secret, " new ");
    EXPECT_EQ(h.secret("kim@example.com"), " new ");
    EXPECT_FALSE(h.state().reauth_id.has_value());
    EXPECT_EQ(mirn::json::write(h.store()), store_before);
    EXPECT_FALSE(h.journal_present());
}

TEST(AccountsPane, ARowsRemoveOnlyAsksAndTheConfirmationRemoves) {
    AccountsHarness h;
    h.put_account(mail_account("kim@example.com", "imap.example.com", 993));
    h.put_secret("kim@example.com", "pw");
    h.open();
    // The first click on a row's Remove only raises the confirmation; the account is still stored.
    h.fixture.activate("settings.accounts.remove.kim@example.com", "click");
    h.fixture.settle();
    EXPECT_TRUE(h.has_node("settings.accounts.remove.confirm"));
    EXPECT_NE(h.store().get(AccountId("kim@example.com")), nullptr);
    // Cancel removes the question and keeps the account.
    h.fixture.activate("settings.accounts.remove.cancel", "click");
    h.fixture.settle();
    EXPECT_FALSE(h.has_node("settings.accounts.remove.confirm"));

    h.fixture.activate("settings.accounts.remove.kim@example.com", "click");
    h.fixture.settle();
    h.fixture.activate("settings.accounts.remove.confirm", "click");
    h.fixture.settle();
    EXPECT_EQ(h.store().get(AccountId("kim@example.com")), nullptr);
    EXPECT_FALSE(h.secret("kim@example.com").has_value());
    // removed_ids holds each removal the pane made, here exactly one.
    EXPECT_EQ(h.state().removed_ids, std::vector<std::string>{"kim@example.com"});
    EXPECT_TRUE(h.shows_text("No email accounts yet."));

    // The same account added again (by another program, or anew here: its id is made of its
    // address) is removed as the first was.
    h.put_account(mail_account("kim@example.com", "imap.example.com", 993));
    // The row returns only once the pane sees the file change, so the test turns up to 400 times
    // at 5 ms, about 2 s, before giving up.
    for (int i = 0; i < 400 && !h.has_node("settings.accounts.remove.kim@example.com"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        h.fixture.turn();
    }
    ASSERT_TRUE(h.has_node("settings.accounts.remove.kim@example.com"));
    h.fixture.activate("settings.accounts.remove.kim@example.com", "click");
    h.fixture.settle();
    ASSERT_TRUE(h.has_node("settings.accounts.remove.confirm"));
    h.fixture.activate("settings.accounts.remove.confirm", "click");
    h.fixture.settle();
    // A second removal of the same id succeeds just as the first did.
    EXPECT_EQ(h.store().get(AccountId("kim@example.com")), nullptr);
}

// A confirmation that reaches the page without a press of the question's (its flag set in the
// page's control document) hands the keyboard on only from what the removal takes: the question and the removed row. It took the person's keyboard from
// wherever it stood on the page to the next account's Remove, where their next Return asked to
// remove an account they never chose.
TEST(AccountsPane, AConfirmationMovesTheKeyboardOnlyFromWhatTheRemovalTakes) {
    // The Remove button of the account that stays, where focus must land when the node that held
    // it disappears.
    const std::string next_remove = "settings.accounts.remove.caldav-home";
    // removed is the account deleted, held is the node given focus before confirming, and heir is
    // where focus must end.
    struct Case {
        const char* removed;
        const char* held;
        std::string heir;
    };
    // Only caldav-a's case keeps focus, on the surviving account's Edit; cancel, confirm and the
    // removed row's test button all go with the removal, so focus passes to next_remove.
    const Case cases[] = {
        {"caldav-a", "settings.accounts.edit.caldav-home", "settings.accounts.edit.caldav-home"},
        {"caldav-b", "settings.accounts.remove.cancel", next_remove},
        {"caldav-c", "settings.accounts.remove.confirm", next_remove},
        {"caldav-d", "settings.accounts.test.caldav-d", next_remove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        AccountsHarness h;
        h.put_account(dav_account(c.removed, "caldav", "https://dav.example.com"));
        h.put_account(dav_account("caldav-home", "caldav", "https://home.example.com"));
        h.open();
        h.fixture.activate(std::string("settings.accounts.remove.") + c.removed, "click");
        h.fixture.settle();
        // grab_focus reports whether the node took focus; without it the case would test nothing.
        ASSERT_TRUE(h.fixture.driver().grab_focus(c.held));
        h.fixture.settle();
        // press sets the confirm flag without moving focus, so focus is still on held when the
        // removal runs.
        h.press("settings.accounts.remove.confirm");
        // Focus is judged only after the removed row has left the page.
        ASSERT_TRUE(h.fixture.settles_to([&] {
            return !h.has_node(std::string("settings.accounts.remove.") + c.removed);
        }));
        EXPECT_EQ(focused_id(h.fixture), c.heir);
    }
}

TEST(AccountsPane, AFailedRemovalIsShownAndChangesNothing) {
    AccountsHarness h;
    h.put_account(dav_account("caldav-1", "caldav", "https://dav.example.com"));
    h.open();
    h.press("settings.accounts.remove.caldav-1");
    // Another program changed the account's type meanwhile.
    h.put_account(dav_account("caldav-1", "webdav", "https://dav.example.com"));
    // The confirmation meets a caldav account that is now webdav and is refused.
    h.press("settings.accounts.remove.confirm");
    EXPECT_EQ(h.state().removal_message,
              "account type changed before removal; refresh Settings and try again");
    EXPECT_TRUE(h.shows_text("account type changed before removal; refresh Settings and try again"));
    EXPECT_NE(h.store().get(AccountId("caldav-1")), nullptr);
    // Under the account's row, where its question stood: at the page's top it was out of sight.
    const auto nodes = page_nodes(h.fixture.driver().root());
    const auto remove =
        std::ranges::find(nodes, std::optional<std::string>("settings.accounts.remove.caldav-1"),
                          &mirn::toolkit::AccessibilityNode::id);
    const auto said = std::ranges::find_if(nodes, [](const auto& node) {
        return node.label == "account type changed before removal; refresh Settings and try again";
    });
    ASSERT_NE(said, nodes.end());
    EXPECT_LT(remove - nodes.begin(), said - nodes.begin());
}

TEST(AccountsPane, ASaveWhoseFilesFailRollsBack) {
    // Each case names the file whose writes fail, an optional call number that fails as well, the
    // expected message, and whether the journal must remain.
    struct Case {
        const char* name;
        const char* failing_file;
        std::optional<std::size_t> failing_call;
        std::string message;
        bool journal_kept;
    };
    // In "store, then its undo" the accounts.json write fails and call 3 fails too, so the
    // credential rollback also fails, the message joins both errors and the journal is kept.
    const Case cases[] = {
        {"vault", "vault.enc", std::nullopt,
         "could not save credential: injected failure writing vault.enc", false},
        {"store", "accounts.json", std::nullopt,
         "could not persist account: injected failure writing accounts.json", false},
        {"store, then its undo", "accounts.json", 3,
         "could not persist account: injected failure writing accounts.json; credential rollback "
         "also failed: injected failure at step 3",
         true},
        {"journal", "mutation-journal.json", std::nullopt,
         "could not persist account transaction intent: injected failure writing "
         "mutation-journal.json",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountsHarness h;
        h.put_account(mail_account("old@example.com", "imap.example.com", 993));
        // A secret already stored under the new account's id, which a rolled-back save must leave
        // at "previous".
        h.put_secret("kim@example.com", "previous");
        const std::string store_before = mirn::json::write(h.store());
        fill_mail(h, "kim@example.com", "new");
        ::mirn::account_store::testing::ScriptedFileOps ops;
        ops.fail_file(c.failing_file);
        if (c.failing_call)
            ops.act_on_call(*c.failing_call,
                            ::mirn::account_store::testing::ScriptedFileOps::Action::fail);
        h.save();
        EXPECT_EQ(h.state().form_message, c.message);
        EXPECT_EQ(h.journal_present(), c.journal_kept);
        // When the journal stays, the files are left unchecked.
        if (!c.journal_kept) {
            EXPECT_EQ(mirn::json::write(h.store()), store_before);
            EXPECT_EQ(h.secret("kim@example.com"), "previous");
        }
    }
}

TEST(AccountsPane, ALegacyFileIsImportedOnce) {
    AccountsHarness h;
    std::filesystem::create_directories(*h.dir / "files");
    // A version 1 file under files/ holding one WebDAV entry, written after the harness's first
    // pane already ran.
    std::ofstream(*h.dir / "files" / "accounts.json")
        << R"({"version":1,"accounts":[{"id":"legacy-1","label":"Old files",)"
           R"("base_url":"https://old.example.com/dav","username":"kim"}]})";
    // The harness's first pane found no legacy file and marked the import done.
    std::filesystem::remove(*h.dir / "legacy-settings-import-v1");
    // With the marker gone, this open imports the file.
    h.open();
    ASSERT_EQ(h.state().lists.webdav.size(), 1U);
    // The row shows the host and path of base_url.
    EXPECT_TRUE(h.shows_text("WebDAV \u00b7 old.example.com/dav"));
    h.press("settings.accounts.remove.legacy-1");
    h.press("settings.accounts.remove.confirm");
    // After the imported account is removed, another open leaves the list empty, so the file is
    // not imported again.
    h.open();
    EXPECT_TRUE(h.state().lists.webdav.empty());
}

// With a Secret Service that takes the vault's calls and answers none, the page opens and every
// press that needs the vault waits for it on a worker: which accounts have a password, "Sign
// in again", an edit saved with the password left to the vault, a confirmed removal and a
// replaced password. The window's thread never asks the service, where each ask would hold the
// window; once the service answers, each press lands as it would have.
TEST(AccountsPane, ASecretServiceThatNeverAnswersHoldsNothingOfTheWindow) {
    using mirn::account_store::testing::SilentSecretService;
    AccountsHarness h;
    SilentSecretService keyring;
    // The service answers while the accounts and secrets are seeded, then turns silent before the
    // pane is rebuilt.
    keyring.set_mode(SilentSecretService::Mode::answering);
    h.put_account(mail_account("kim@example.com", "imap.example.com", 993));
    h.put_account(dav_account("caldav-1", "caldav", "https://dav.example.com"));
    h.put_account(dav_account("webdav-1", "webdav", "https://files.example.com/dav"));
    h.put_secret("kim@example.com", "old");
    h.put_secret("webdav-1", "saved secret");
    keyring.set_mode(SilentSecretService::Mode::silent);
    const auto turns = [&](int count) {
        for (int i = 0; i < count; ++i) h.fixture.turn();
    };
    // Writes the key true in the control document, as a press would, then gives the pane two turns
    // to act on it.
    const auto flag = [&](const std::string& key) {
        (void)mirn::ui::controls::ControlDocument(h.fixture.document()).key(key).write_bool(true);
        turns(2);
    };

    // Rebuilt while the service is silent, the pane must still show the page though its secret
    // queries wait.
    h.fixture.rebuild_pane();
    turns(2);
    // asked_on_window counts vault calls made on the window's thread; holds_a_call shows one is
    // waiting on a worker instead.
    EXPECT_EQ(keyring.asked_on_window(), 0);
    ASSERT_TRUE(keyring.holds_a_call());
    EXPECT_TRUE(h.shows_text("Work mail"));
    flag("settings.accounts.reauth.kim@example.com");
    flag("settings.accounts.edit.webdav-1");
    flag("settings.accounts.form.save");
    flag("settings.accounts.remove.caldav-1");
    flag("settings.accounts.remove.confirm");
    // The window still renders while every pressed action waits.
    EXPECT_FALSE(h.fixture.snapshot().empty());
    EXPECT_EQ(keyring.asked_on_window(), 0);
    EXPECT_TRUE(h.prober->calls().empty());
    EXPECT_FALSE(h.state().reauth_id.has_value());
    // The edit's save needs the saved secret before its check, so the prober has no call yet and
    // the check stays pending.
    EXPECT_TRUE(h.state().account_check_pending);

    // Once the service answers, the queued presses complete: the edit is checked with the saved
    // secret and closed, reauth opens for the mail account, and caldav-1 is removed.
    keyring.set_mode(SilentSecretService::Mode::answering);
    ASSERT_TRUE(h.fixture.settles_to([&] {
        return !h.state().account_check_pending && h.state().reauth_id.has_value() &&
               !h.has_node("settings.accounts.remove.caldav-1");
    }));
    ASSERT_EQ(h.prober->calls().size(), 1U);
    EXPECT_EQ(h.prober->calls()[0].secret, "saved secret");
    EXPECT_FALSE(h.state().form_kind.has_value());
    EXPECT_EQ(h.state().reauth_id, "kim@example.com");

    // The new password is checked, then waits for the vault to keep it.
    keyring.set_mode(SilentSecretService::Mode::silent);
    h.type("accounts.reauth.password", "new");
    flag("settings.accounts.reauth.save");
    // The reauth check uses the typed password, so the prober gets its second call while the vault
    // is still silent.
    ASSERT_TRUE(h.prober->wait_for_calls(2));
    // The check's answer is taken at a turn, which starts the save.
    for (int i = 0; i < 400 && !keyring.holds_a_call(std::chrono::seconds(0)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        h.fixture.turn();
    }
    ASSERT_TRUE(keyring.holds_a_call(std::chrono::seconds(0)));
    turns(2);
    // credential_check_pending stays true while the vault holds the write.
    EXPECT_TRUE(h.state().credential_check_pending);
    EXPECT_EQ(keyring.asked_on_window(), 0);

    keyring.set_mode(SilentSecretService::Mode::answering);
    ASSERT_TRUE(h.fixture.settles_to([&] { return !h.state().reauth_id.has_value(); }));
    // The new secret is stored, the removal stays and webdav-1's secret is untouched by the edit.
    EXPECT_EQ(h.secret("kim@example.com"), "new");
    EXPECT_EQ(h.store().get(AccountId("caldav-1")), nullptr);
    EXPECT_EQ(h.secret("webdav-1"), "saved secret");
}

}  // namespace
}  // namespace settings::testing
