// The External Accounts page: the texts of an empty page, the rows of each kind with badge and
// last-sync line, the form's fields by kind, and a frame to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "account_store/paths.hpp"
#include "accounts_harness.hpp"
#include "support/page_badges.hpp"
#include "support/page_nodes.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/text/text_renderer.hpp"

namespace settings::testing {
namespace {

TEST(AccountsPage, AnEmptyPageInvitesTheFirstAccount) {
    AccountsHarness h;
    EXPECT_TRUE(h.shows_text(
        "You have no accounts yet. Use \u201cAdd\u201d to connect your first account."));
    for (const char* hint : {"No email accounts yet.", "No calendar (caldav) accounts yet.",
                             "No files (webdav) accounts yet.", "No nextcloud accounts yet."}) {
        EXPECT_TRUE(h.shows_text(hint)) << hint;
    }
    EXPECT_EQ(h.label_of("settings.accounts.add.caldav"), "Add account");
    h.fixture.save_frame("accounts_empty_page");
}

TEST(AccountsPage, RowsShowBadgeLastSyncAndTheirButtons) {
    AccountsHarness h;
    h.put_account(mail_account("kim@example.com", "imap.example.com", 993));
    h.put_account(dav_account("caldav-1", "caldav", "https://dav.example.com/cal", false));
    ::mirn::account_store::status::AccountSyncStatusStore statuses;
    statuses.statuses[AccountId("kim@example.com")] = {
        .health = ::mirn::account_store::status::AccountSyncHealth::healthy,
        .last_success_unix = kNow - 7200,
        .message = "2 folders"};
    statuses.statuses[AccountId("caldav-1")].health =
        ::mirn::account_store::status::AccountSyncHealth::error;
    ASSERT_TRUE(settings::accounts::AccountsFolder::resolve(h.dir)->lock()->save_statuses(statuses));
    h.open();
    EXPECT_TRUE(h.shows_text("Up to date"));
    EXPECT_TRUE(h.shows_text("Disabled"));
    EXPECT_FALSE(h.shows_text("Needs attention"));
    EXPECT_TRUE(h.shows_text("Last successful sync: 2 h ago \u00b7 2 folders"));
    EXPECT_TRUE(h.shows_text("Last successful sync: never completed"));
    EXPECT_TRUE(h.shows_text("CalDAV \u00b7 dav.example.com/cal"));
    EXPECT_EQ(h.label_of("settings.accounts.test.kim@example.com"), "Check server");
    EXPECT_EQ(h.label_of("settings.accounts.test.caldav-1"), "Verify sign-in");
    EXPECT_EQ(h.label_of("settings.accounts.remove.caldav-1"), "Remove");
    EXPECT_EQ(h.label_of("settings.accounts.edit.caldav-1"), "Edit");
    EXPECT_EQ(h.label_of("settings.accounts.reauth.caldav-1"), "Sign in again");
    EXPECT_TRUE(h.shows_text("No files (webdav) accounts yet."));
    EXPECT_FALSE(h.shows_text(
        "You have no accounts yet. Use \u201cAdd\u201d to connect your first account."));
}

// Every form opens where it was asked for: an addition's under its card's "Add account", an
// account's under its row, with the keyboard in its first field, and nothing is put above the
// button. The forms opened at the page's top, pushing the button down and the form's title out
// of the window. Judged in the page's order: the window's scrolling keeps a pressed control in
// its place on the screen by itself.
TEST(AccountsPage, EachFormOpensUnderItsButtonWithTheKeyboardInIt) {
    struct Case {
        const char* opener;
        const char* field;
        // The controls that may stand between: the rest of the account's row.
        const char* row;
    };
    const Case cases[] = {
        {"settings.accounts.add.mail", "accounts.form.name", nullptr},
        {"settings.accounts.add.nextcloud", "accounts.form.name", nullptr},
        {"settings.accounts.edit.caldav-1", "accounts.form.name", "caldav-1"},
        {"settings.accounts.reauth.kim@example.com", "accounts.reauth.password", "kim@example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        AccountsHarness h;
        h.put_account(mail_account("kim@example.com", "imap.example.com", 993));
        h.put_account(dav_account("caldav-1", "caldav", "https://dav.example.com/cal"));
        h.put_secret("kim@example.com", "pw");
        h.open();
        // What the page says down to the button, each node by its id or its words.
        const auto down_to_opener = [&] {
            std::vector<std::string> above;
            for (const auto& node : page_nodes(h.fixture.driver().root())) {
                if (node.id == c.opener) return above;
                above.push_back(node.id.value_or(node.label));
            }
            return std::vector<std::string>{"(no " + std::string(c.opener) + ")"};
        };
        const std::vector<std::string> before = down_to_opener();
        h.fixture.activate(c.opener, "click");
        h.fixture.settle();
        EXPECT_EQ(down_to_opener(), before);
        const auto nodes = page_nodes(h.fixture.driver().root());
        const auto opener = std::ranges::find(nodes, std::optional<std::string>(c.opener),
                                              &mirn::toolkit::AccessibilityNode::id);
        const auto field = std::ranges::find(nodes, std::optional<std::string>(c.field),
                                             &mirn::toolkit::AccessibilityNode::id);
        ASSERT_NE(field, nodes.end());
        ASSERT_LT(opener - nodes.begin(), field - nodes.begin());
        EXPECT_TRUE(field->focused);
        for (auto between = opener + 1; between != field; ++between) {
            if (!between->id) continue;
            EXPECT_TRUE(c.row != nullptr && between->id->ends_with(c.row)) << *between->id;
        }
    }
}

// Save's refusal stands under Save, where the person pressed: it stood above the fields.
TEST(AccountsPage, SavesRefusalStandsUnderSave) {
    AccountsHarness h;
    h.add_form(AccountKind::webdav);
    h.fixture.activate("settings.accounts.form.save", "click");
    h.fixture.settle();
    const std::string said = "Could not save: enter a display name";
    std::optional<mirn::toolkit::AccessibilityNode> save;
    std::optional<mirn::toolkit::AccessibilityNode> refusal;
    for (const auto& node : page_nodes(h.fixture.driver().root())) {
        if (node.id == "settings.accounts.form.save") save = node;
        if (save && node.label == said) refusal = node;
    }
    ASSERT_TRUE(save.has_value());
    ASSERT_TRUE(refusal.has_value()) << said << " is not after Save";
    EXPECT_GE(refusal->bounds.y0, save->bounds.y1);
    EXPECT_LE(refusal->bounds.y0 - save->bounds.y1, 40.0);
}

// A store another program filled: the account at `index` of a list of many.
::mirn::account_store::AccountStore many_mail_accounts(int count) {
    ::mirn::account_store::AccountStore store;
    store.accounts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        store.accounts.push_back(mail_account("user" + std::to_string(i) + "@example.com",
                                              "imap.example.com", 993, "Mail " + std::to_string(i)));
    }
    return store;
}

// However many accounts the store holds, the page lays out the first rows of each kind and counts
// the others; their buttons work as any row's.
TEST(AccountsPage, ALongListShowsItsFirstRowsAndCountsTheRest) {
    AccountsHarness h;
    ASSERT_TRUE(settings::accounts::save_account_store(h.dir, many_mail_accounts(60)));
    h.open();
    EXPECT_EQ(h.state().lists.mail.size(), 60U);
    EXPECT_EQ(h.label_of("settings.accounts.edit.user0@example.com"), "Edit");
    EXPECT_EQ(h.label_of("settings.accounts.edit.user49@example.com"), "Edit");
    EXPECT_FALSE(h.has_node("settings.accounts.edit.user50@example.com"));
    EXPECT_FALSE(h.has_node("settings.accounts.edit.user59@example.com"));
    EXPECT_TRUE(h.shows_text("10 more email accounts are not listed here."));
    EXPECT_TRUE(h.shows_text("No files (webdav) accounts yet."));
    h.press("settings.accounts.remove.user49@example.com");
    ASSERT_TRUE(h.state().pending_removal.has_value());
    EXPECT_EQ(h.state().pending_removal->id, "user49@example.com");
    h.fixture.save_frame("accounts_long_list");
}

// A store another program left half written is said once, in words: neither the reader's terms
// nor the file's place, which go to the log.
TEST(AccountsPage, AnUnreadableStoreIsSaidOnceInWords) {
    AccountsHarness h;
    std::filesystem::create_directories(*h.dir);
    const std::filesystem::path store = *h.dir / ::mirn::account_store::kAccountStoreFileName;
    std::ofstream(store, std::ios::binary) << R"({"accounts": [{"id": "kim@exa)";
    h.fixture.rebuild_pane();
    h.fixture.settle();
    EXPECT_TRUE(h.shows_text(
        "the account store could not be read: its text ends before it is complete. The store is "
        "left as it is: no account can be added until it reads again."));
    for (const std::string& text : page_texts(h.fixture.pane())) {
        EXPECT_EQ(text.find("EOF"), std::string::npos) << text;
        EXPECT_EQ(text.find(store.string()), std::string::npos) << text;
    }
}

// A store of thousands is read on a worker: the page opens at once saying it reads, and shows
// the bounded list when the reading arrives.
TEST(AccountsPage, ALargeStoreIsReadOffTheInterfaceThread) {
    AccountsHarness h;
    const auto store = many_mail_accounts(3000);
    ASSERT_GT(mirn::json::write(store).size(), panes::external_accounts::kReadHereLimit);
    ASSERT_TRUE(settings::accounts::save_account_store(h.dir, store));
    h.fixture.rebuild_pane();
    EXPECT_TRUE(h.state().reading);
    EXPECT_TRUE(h.state().lists.mail.empty());
    // A request for an account of the list, arriving while the list is read, waits for it.
    h.requests.publish({AccountRequest::Tag::Open, 0, "user7@example.com"});
    h.fixture.turn();
    for (int i = 0; i < 2000 && h.state().reading; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        h.fixture.turn();
    }
    h.fixture.settle();
    ASSERT_FALSE(h.state().reading);
    EXPECT_EQ(h.state().lists.mail.size(), 3000U);
    EXPECT_TRUE(h.shows_text("2950 more email accounts are not listed here."));
    EXPECT_EQ(h.label_of("settings.accounts.edit.user0@example.com"), "Edit");
    EXPECT_EQ(h.state().edit_id, "user7@example.com");
}

TEST(AccountsPage, EachBadgeWordHasTheColourItHasOnEveryPage) {
    AccountsHarness h;
    h.put_account(mail_account("kim@example.com", "imap.example.com", 993));
    h.put_account(dav_account("caldav-1", "caldav", "https://dav.example.com/cal"));
    h.put_account(dav_account("webdav-1", "webdav", "https://files.example.com/dav", false));
    ::mirn::account_store::status::AccountSyncStatusStore statuses;
    statuses.statuses[AccountId("kim@example.com")].health =
        ::mirn::account_store::status::AccountSyncHealth::offline;
    statuses.statuses[AccountId("caldav-1")].health =
        ::mirn::account_store::status::AccountSyncHealth::error;
    ASSERT_TRUE(settings::accounts::AccountsFolder::resolve(h.dir)->lock()->save_statuses(statuses));
    h.open();
    EXPECT_EQ(badges_in_their_colours(h.fixture.pane()),
              (std::vector<std::string>{"Offline", "Needs attention", "Disabled"}));
}

TEST(AccountsPage, TheFormShowsTheFieldsOfItsKind) {
    AccountsHarness h;
    h.add_form(AccountKind::mail);
    EXPECT_TRUE(h.has_node("accounts.form.username"));
    EXPECT_FALSE(h.has_node("accounts.form.server"));
    h.add_form(AccountKind::nextcloud);
    EXPECT_TRUE(h.shows_text("Server"));
    EXPECT_TRUE(h.has_node("accounts.form.server"));
    EXPECT_EQ(h.label_of("accounts.form.server"), "Server URL");
    EXPECT_EQ(h.label_of("accounts.form.identity"), "Username");
    EXPECT_FALSE(h.has_node("accounts.form.username"));
    // The masked field never shows what was typed.
    h.type("accounts.form.password", "secret words");
    EXPECT_EQ(h.label_of("accounts.form.password").find("secret"), std::string::npos);
}

// Every field of every form shows its hint whole ("Username (defaults to your address)" was
// cut to "Username (defaults to your").
TEST(AccountsPage, EveryFieldShowsItsHintWhole) {
    using mirn::ui::controls::TextInput;
    const mirn::ui::text::TextRenderer renderer;
    AccountsHarness h;
    for (const AccountKind kind : accounts::kAllAccountKinds) {
        h.add_form(kind);
        int fields = 0;
        for (const auto& node : page_nodes(h.fixture.pane())) {
            if (!node.id || !node.id->starts_with("accounts.form.") || !node.description ||
                node.role != mirn::toolkit::Role::TextInput) {
                continue;
            }
            ++fields;
            const double room = node.bounds.width() - 2 * TextInput::kPaddingX;
            EXPECT_LE(renderer.measure(*node.description, {TextInput::kTextSize}).width, room)
                << *node.id << ": " << *node.description;
        }
        EXPECT_GE(fields, 3) << static_cast<int>(kind);
    }
    h.add_form(AccountKind::mail);
    h.fixture.save_frame("accounts_mail_form");
}

TEST(AccountsPage, AFrameWithAFormAndRowsOfEachKind) {
    AccountsHarness h;
    h.put_account(mail_account("kim@example.com", "imap.example.com", 993, "Kim at work"));
    h.put_account(dav_account("caldav-1", "caldav", "https://dav.example.com/cal", false));
    h.put_account(dav_account("webdav-1", "webdav", "https://files.example.com/remote.php/dav"));
    h.open();
    h.add_form(AccountKind::caldav);
    h.request({AccountRequest::Tag::SubmitForm, 0, {}});
    const auto frame = h.fixture.save_frame("accounts_page");
    EXPECT_TRUE(std::filesystem::exists(frame));
}

}  // namespace
}  // namespace settings::testing
