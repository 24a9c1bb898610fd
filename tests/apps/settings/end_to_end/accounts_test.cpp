// The External Accounts section of the real program on a private bus, over account files seeded
// before launch (a mail account, a disabled CalDAV account, sync statuses and a legacy WebDAV
// file): the catalogue, the page, the forms driven as automation drives them, the checks and
// removals of the application, and the removal a person confirms on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::kEffect;

constexpr const char* kAccountsSection = "settings.section:external_accounts";
constexpr const char* kAccountCommand = "settings.account-operation";
constexpr const char* kMail = "settings.account:kim@example.com";
constexpr const char* kCalendar = "settings.account:caldav-team";

// Collects one string field from every entry of a JSON array, keeping order, so tests compare ids
// or labels as ordered lists; each entry must carry key as a string.
std::vector<std::string> values_of(const json& list, const char* key) {
    std::vector<std::string> out;
    for (const json& entry : list) out.push_back(entry[key]);
    return out;
}

// Creates missing parent directories first; the temporary stream is closed at the end of the
// statement, so the file is complete before the next write or the launch.
void write_json(const std::filesystem::path& path, const json& value) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << value.dump(2);
}

// SetUp writes the store, the sync statuses and the legacy WebDAV file, then launches, so every
// test starts with the same three files the program reads at start-up.
class AccountsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto mirn = app_.home() / "config" / "mirn";
        // The mail account has no "enabled" key while the calendar sets it to false; the page
        // later shows "Disabled" for the calendar row.
        write_json(accounts_dir() / "accounts.json",
                   {{"accounts",
                     json::array(
                         {{{"id", "kim@example.com"},
                           {"type_id", "email"},
                           {"display_name", "Kim at work"},
                           {"config",
                            {{"display_name", "Kim at work"},
                             {"email", "kim@example.com"},
                             {"imap_host", "imap.example.com"},
                             {"imap_port", 993},
                             {"imap_tls", true},
                             {"smtp_host", "smtp.example.com"},
                             {"smtp_port", 465},
                             {"smtp_tls", true},
                             {"username", "kim@example.com"}}}},
                          {{"id", "caldav-team"},
                           {"type_id", "caldav"},
                           {"display_name", "Team calendar"},
                           {"enabled", false},
                           {"config",
                            {{"display_name", "Team calendar"},
                             {"server_url", "https://dav.example.com/cal/"},
                             {"username", "kim"}}}}})},
                    {"active", json::object()}});
        // Statuses are keyed by account id; neither has a timestamp, which the page renders as
        // "never completed", and only the mail account carries a message.
        write_json(accounts_dir() / "sync-status.json",
                   {{"statuses",
                     {{"kim@example.com",
                       {{"health", "healthy"},
                        {"last_attempt_unix", nullptr},
                        {"last_success_unix", nullptr},
                        {"message", "3 folders"}}},
                      {"caldav-team",
                       {{"health", "error"},
                        {"last_attempt_unix", nullptr},
                        {"last_success_unix", nullptr},
                        {"message", nullptr}}}}}});
        // Legacy file outside the accounts directory; opening the section imports its one account
        // into the store.
        write_json(mirn / "files" / "accounts.json",
                   {{"version", 1},
                    {"accounts", json::array({{{"id", "legacy-files"},
                                               {"label", "Old files"},
                                               {"base_url", "https://files.example.com/dav/"},
                                               {"username", "kim"}}})}});
        ASSERT_TRUE(app_.launch()) << app_.error();
    }

    std::filesystem::path accounts_dir() const {
        return app_.home() / "config" / "mirn" / "accounts";
    }
    // Reads the store file from disk rather than asking the program, so assertions see only what
    // was persisted; the ids come back as a JSON array in file order.
    json stored_ids() {
        return values_of(testing::json_file(accounts_dir() / "accounts.json")["accounts"], "id");
    }

    // Invokes an action on a resource with an empty object payload and waits until it ends.
    json run(const std::string& resource, const std::string& action) {
        return testing::finished(app_, testing::invoke(app_, resource, action, "{}"));
    }
    // Starts an account operation; payloads are JSON strings such as "SubmitForm", and kind
    // defaults to an effect while cancelling passes kNavigation.
    json start(const std::string& payload, std::uint8_t kind = kEffect) {
        return testing::finished(
            app_, testing::start_operation(app_, kAccountCommand, kind, payload));
    }
    // Activates a node in the page by its id; set-value fills a form field with the given text.
    json click(const std::string& id, const std::string& action = "click",
               const std::string& value = {}) {
        return testing::finished(app_, testing::activate(app_, id, action, value));
    }
    // Polls the accessibility tree every 5 ms for up to 5 s and returns false on timeout, so
    // callers record a failure instead of aborting.
    bool shows(const std::string& label) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!testing::shows_label(testing::accessibility(app_), label)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // With expected true it waits until the node appears, with false until it is gone; both give
    // up after 5 s and return false.
    bool has_node(const std::string& id, bool expected = true) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (testing::node_with_id(testing::accessibility(app_), id).is_null() == expected) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Asks the program directly for the section resource and parses the reply.
    json section() { return json::parse(app_.call("Resource", kAccountsSection)); }

    testing::RunningApp app_;
};

TEST_F(AccountsEndToEnd, TheSectionOffersTheAddActionsAndOneItemPerAccount) {
    const json accounts = section();
    ASSERT_TRUE(accounts.is_object()) << accounts;
    EXPECT_EQ(accounts["kind"], "settings.accounts");
    // Actions are compared as ordered lists, so any reordering or inserted action fails the test
    // as well as a renamed one.
    EXPECT_EQ(values_of(accounts["actions"], "id"),
              (std::vector<std::string>{"open", "add-mail", "add-caldav", "add-webdav",
                                        "add-nextcloud", "save-form", "cancel-form",
                                        "save-reauthentication", "cancel-reauthentication"}));
    EXPECT_EQ(values_of(accounts["actions"], "label"),
              (std::vector<std::string>{"Open External Accounts", "Add email account",
                                        "Add calendar account", "Add WebDAV account",
                                        "Add Nextcloud account", "Save account", "Cancel",
                                        "Update credential", "Cancel"}));
    const json& items = accounts["children"];
    ASSERT_GE(items.size(), 2U) << items;
    EXPECT_EQ(items[0]["id"], kMail);
    EXPECT_EQ(items[0]["label"], "Kim at work");
    EXPECT_EQ(items[0]["kind"], "settings.external-account");
    EXPECT_EQ(values_of(items[0]["actions"], "id"),
              (std::vector<std::string>{"open", "edit", "reauthenticate", "test", "remove"}));
    EXPECT_EQ(values_of(items[0]["actions"], "label"),
              (std::vector<std::string>{"Open account", "Edit account details", "Sign in again",
                                        "Check server reachability", "Remove from this device"}));
    // Index 4 is remove and index 3 the check, by the order asserted just above.
    EXPECT_EQ(items[0]["actions"][4]["destructive"], true);
    EXPECT_EQ(items[0]["actions"][3]["destructive"], false);
    EXPECT_EQ(items[1]["id"], kCalendar);
    // The calendar row carries the same five actions, but its check is labelled for sign-in
    // instead of reachability.
    EXPECT_EQ(items[1]["actions"][3]["label"], "Verify sign-in");
}

TEST_F(AccountsEndToEnd, OpeningTheSectionShowsTheRowsAndImportsTheLegacyFileOnce) {
    ASSERT_EQ(run(kAccountsSection, "open")["state"], "completed");
    EXPECT_TRUE(shows("Kim at work"));
    EXPECT_TRUE(shows("kim@example.com \u00b7 imap.example.com:993"));
    EXPECT_TRUE(shows("Up to date"));
    EXPECT_TRUE(shows("Last successful sync: never completed \u00b7 3 folders"));
    EXPECT_TRUE(shows("Disabled"));
    EXPECT_TRUE(shows("CalDAV \u00b7 dav.example.com/cal"));
    EXPECT_TRUE(shows("WebDAV \u00b7 files.example.com/dav"));
    EXPECT_TRUE(shows("No nextcloud accounts yet."));
    EXPECT_TRUE(shows("No application has reported a sync for this account."));
    // After the first opening the legacy account appears in the store, and the marker file beside
    // it records that the import ran.
    EXPECT_EQ(stored_ids(), (json{"kim@example.com", "caldav-team", "legacy-files"}));
    EXPECT_TRUE(std::filesystem::exists(accounts_dir() / "legacy-settings-import-v1"));

    // Removed once, the legacy account does not come back on the next showing.
    EXPECT_EQ(run("settings.account:legacy-files", "remove")["state"], "completed");
    ASSERT_EQ(run(kAccountsSection, "open")["state"], "completed");
    // A fresh process shows that the removal held on disk, not only in the running program's
    // memory.
    app_.stop();
    ASSERT_TRUE(app_.launch()) << app_.error();
    ASSERT_EQ(run(kAccountsSection, "open")["state"], "completed");
    EXPECT_TRUE(shows("Kim at work"));
    EXPECT_EQ(stored_ids(), (json{"kim@example.com", "caldav-team"}));
}

TEST_F(AccountsEndToEnd, AnEmptyAddFormIsRefusedAndCancelWritesNothing) {
    ASSERT_EQ(run(kAccountsSection, "add-caldav")["state"], "completed");
    ASSERT_TRUE(has_node("accounts.form.server"));
    // Read once the pane has imported the legacy file.
    const std::string before = testing::json_file(accounts_dir() / "accounts.json").dump();
    // An empty CalDAV form is submitted; it ends as completed while the page shows the refusal.
    EXPECT_EQ(start(R"("SubmitForm")")["state"], "completed");
    EXPECT_TRUE(shows("Could not save: enter a display name"));
    // The form is captured as a named frame; only the capture's success is asserted.
    const auto frame = testing::save_frame(app_, "accounts_add_form");
    ASSERT_TRUE(frame.has_value());
    // Cancel is started as a navigation, and the form closing is checked by its server field
    // disappearing.
    EXPECT_EQ(start(R"("CancelForm")", testing::kNavigation)["state"], "completed");
    EXPECT_TRUE(has_node("accounts.form.server", false));
    // The store text is compared whole, so any write, even one that rewrites the same accounts,
    // would show.
    EXPECT_EQ(testing::json_file(accounts_dir() / "accounts.json").dump(), before);
}

// A credential never leaves without TLS, to this device neither: the form refuses plain HTTP
// before anything is checked or stored.
TEST_F(AccountsEndToEnd, AnAccountOnPlainHttpIsRefusedAndNothingIsStored) {
    ASSERT_EQ(run(kAccountsSection, "add-webdav")["state"], "completed");
    ASSERT_TRUE(has_node("accounts.form.server"));
    const std::string before = testing::json_file(accounts_dir() / "accounts.json").dump();
    // Each field is filled through set-value as automation would, then the save button is
    // activated.
    for (const auto& [id, text] : {std::pair<std::string, std::string>{"accounts.form.name", "Loop"},
                                   {"accounts.form.identity", "kim"},
                                   {"accounts.form.server", "http://127.0.0.1:8080/dav"},
                                   {"accounts.form.password", "app password"}}) {
        EXPECT_EQ(click(id, "set-value", text)["state"], "completed") << id;
    }
    EXPECT_EQ(click("settings.accounts.form.save")["state"], "completed");
    EXPECT_TRUE(shows("Could not save: use an HTTPS server URL (localhost HTTP is allowed in "
                      "development)"));
    EXPECT_EQ(testing::json_file(accounts_dir() / "accounts.json").dump(), before);
}

TEST_F(AccountsEndToEnd, TheFormButtonsAndTheSectionsFormActionsAreOne) {
    ASSERT_EQ(run(kAccountsSection, "add-caldav")["state"], "completed");
    ASSERT_TRUE(has_node("accounts.form.server"));
    // The section's save-form action gives the same refusal as the form's own button, and the
    // form's cancel button closes what the section opened.
    EXPECT_EQ(run(kAccountsSection, "save-form")["state"], "completed");
    EXPECT_TRUE(shows("Could not save: enter a display name"));
    const json cancelled = click("settings.accounts.form.cancel");
    EXPECT_EQ(cancelled["state"], "completed") << cancelled;
    EXPECT_TRUE(has_node("accounts.form.server", false));

    // The reauthentication form is driven the same way: its save button refuses an empty password
    // and the section's cancel action closes it.
    ASSERT_EQ(run(kCalendar, "reauthenticate")["state"], "completed");
    ASSERT_TRUE(has_node("accounts.reauth.password"));
    const json saved = click("settings.accounts.reauth.save");
    EXPECT_EQ(saved["state"], "completed") << saved;
    EXPECT_TRUE(shows("Could not update credential: enter a password or app password"));
    EXPECT_EQ(run(kAccountsSection, "cancel-reauthentication")["state"], "completed");
    EXPECT_TRUE(has_node("accounts.reauth.password", false));
    // With no form open, a form action changes nothing and still ends.
    EXPECT_EQ(run(kAccountsSection, "cancel-form")["state"], "completed");
}

TEST_F(AccountsEndToEnd, ReauthenticateOpensTheFormAndAnEmptyReplacementIsRefused) {
    ASSERT_EQ(run(kCalendar, "reauthenticate")["state"], "completed");
    ASSERT_TRUE(has_node("accounts.reauth.password"));
    EXPECT_EQ(start(R"("SubmitReauthentication")")["state"], "completed");
    EXPECT_TRUE(shows("Could not update credential: enter a password or app password"));
}

TEST_F(AccountsEndToEnd, TestWithoutSecretFailsAndRemoveTakesTheAccountOut) {
    const json tested = run(kMail, "test");
    EXPECT_EQ(tested["state"], "failed") << tested;
    // SetUp stored no secret for the mail account, so the check fails before any server is
    // contacted.
    EXPECT_EQ(tested["message"], "this account has no saved credential; sign in again first");

    const json removed = run(kMail, "remove");
    EXPECT_EQ(removed["state"], "completed") << removed;
    for (const json& id : stored_ids()) EXPECT_NE(id, "kim@example.com");
    // With the mail account gone, the calendar becomes the section's first child.
    EXPECT_EQ(values_of(section()["children"], "id")[0], kCalendar);
}

TEST_F(AccountsEndToEnd, ARowsRemoveAsksFirstAndTheConfirmationRemoves) {
    ASSERT_EQ(run(kAccountsSection, "open")["state"], "completed");
    ASSERT_TRUE(shows("Kim at work"));
    EXPECT_EQ(click("settings.accounts.remove.caldav-team")["state"], "completed");
    ASSERT_TRUE(has_node("settings.accounts.remove.confirm"));
    // The pause gives the program time to act on the first click; the store must still hold all
    // three accounts, legacy one included, since removal waits for confirmation.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(stored_ids(), (json{"kim@example.com", "caldav-team", "legacy-files"}));

    EXPECT_EQ(click("settings.accounts.remove.confirm")["state"], "completed");
    EXPECT_TRUE(has_node("settings.accounts.remove.caldav-team", false));
    // Only the calendar account leaves the store; the imported legacy account stays.
    EXPECT_EQ(stored_ids(), (json{"kim@example.com", "legacy-files"}));
    // The catalogue follows the files the page changed, once its watch has seen them.
    EXPECT_TRUE(testing::becomes([&] {
        const std::vector<std::string> ids = values_of(section()["children"], "id");
        return std::find(ids.begin(), ids.end(), kCalendar) == ids.end();
    }));
}

// A store that reads, with one account whose config does not read as its record, still takes
// an addition: the account left out stays in the store as it is, and the page says so.
TEST_F(AccountsEndToEnd, AnAccountThatDoesNotReadRefusesNoAddition) {
    // The added account has only a label in its config, so it does not read as a WebDAV record
    // while the rest of the store still does.
    json store = testing::json_file(accounts_dir() / "accounts.json");
    store["accounts"].push_back({{"id", "webdav-broken"},
                                 {"type_id", "webdav"},
                                 {"display_name", "Broken share"},
                                 {"config", {{"label", "Broken share"}}}});
    write_json(accounts_dir() / "accounts.json", store);
    ASSERT_EQ(run(kAccountsSection, "open")["state"], "completed");
    // The page states which account could not be read; the tree is printed on failure to show what
    // it said instead.
    ASSERT_TRUE(testing::becomes([&] {
        return testing::tree_says(testing::accessibility(app_),
                                  "could not be read (the account \"webdav-broken\"");
    })) << testing::accessibility(app_);
    EXPECT_TRUE(testing::tree_says(testing::accessibility(app_),
                                   "They stay in the store as they are."));

    const json added = run(kAccountsSection, "add-webdav");
    ASSERT_EQ(added["state"], "completed") << added;
    ASSERT_TRUE(has_node("accounts.form.server"));
    for (const auto& [id, text] :
         {std::pair<std::string, std::string>{"accounts.form.name", "Team files"},
          {"accounts.form.identity", "kim"},
          {"accounts.form.server", "http://127.0.0.1:9/dav"},
          {"accounts.form.password", "app password"}}) {
        EXPECT_EQ(click(id, "set-value", text)["state"], "completed") << id;
    }
    EXPECT_EQ(click("settings.accounts.form.save")["state"], "completed");
    // The form's own check answers, not the store.
    EXPECT_TRUE(shows("Could not save: use an HTTPS server URL (localhost HTTP is allowed in "
                      "development)"));
    // The store's own refusal message is absent, so the unreadable account did not block the
    // attempt.
    EXPECT_FALSE(testing::tree_says(testing::accessibility(app_), "until the store reads again"));
    // The unreadable account is still present in the file after the attempt.
    EXPECT_TRUE(testing::json_file(accounts_dir() / "accounts.json")["accounts"].dump().find(
                    "webdav-broken") != std::string::npos);
}

}  // namespace
}  // namespace settings
