// The pane's checks against real servers on the loopback interface, trusting a CA made for the
// test: a mail account through the edit road against Dovecot, and CalDAV accounts through the add
// road against Apache's DAV collection. Skipped only when a server program is not installed.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "accounts_harness.hpp"
#include "json/json.hpp"
#include "loopback/real_servers.hpp"
#include "loopback/test_ca.hpp"
#include "net/trust_roots.hpp"

namespace settings::testing {
namespace {

using Tag = AccountRequest::Tag;

// Each test gets its own CA folder and a harness whose real_prober trusts only that CA's root file
// and gives each probe 5 s.
class AccountsRealServers : public ::testing::Test {
  protected:
    void SetUp() override {
        auto folder = loopback::CaFolder::create();
        ASSERT_TRUE(folder.has_value()) << folder.error();
        ca_ = std::move(*folder);
        h_.real_prober = std::make_shared<const account_probe::DefaultAccountProber>(
            account_probe::ProbeSettings{mirn::net::roots_from_file(ca_->ca.ca_file),
                                         std::chrono::seconds(5)});
    }

    // The account files, to compare before and after a refused save.
    std::string files() {
        // The store's JSON followed by each account's secret, or "-" when it has none, joined by
        // "|", so any change to an account or the vault changes the string.
        std::string text = mirn::json::write(h_.store());
        for (const auto& account : h_.store().accounts) {
            text += "|" + h_.secret(account.id.as_str()).value_or("-");
        }
        return text;
    }

    std::unique_ptr<loopback::CaFolder> ca_;
    AccountsHarness h_;
};

TEST_F(AccountsRealServers, MailThroughTheEditRoadAgainstDovecot) {
    auto server = loopback::DovecotServer::start(ca_->dir.path() / "dovecot", ca_->ca,
                                                 {{"kim@example.com", "right pass"}});
    // Only a missing server program skips; any other start failure fails the test.
    if (!server && server.error().program_missing) GTEST_SKIP() << server.error().text;
    ASSERT_TRUE(server.has_value()) << server.error().text;
    // The account points at localhost on the port the server took.
    h_.put_account(mail_account("kim@example.com", "localhost", (*server)->port()));
    h_.open();

    // An Open request carrying the id opens that account's edit form.
    h_.request({Tag::Open, 0, "kim@example.com"});
    ASSERT_EQ(h_.state().edit_id, "kim@example.com");
    const std::string before = files();
    h_.type("accounts.form.password", "wrong pass");
    // The server accepts only "right pass", so this check fails and nothing is written.
    h_.save();
    EXPECT_EQ(h_.state().form_message, "IMAP server rejected the saved credential");
    EXPECT_TRUE(h_.shows_text("Could not save: IMAP server rejected the saved credential"));
    EXPECT_EQ(files(), before);

    h_.type("accounts.form.password", "right pass");
    h_.save();
    EXPECT_FALSE(h_.state().form_kind.has_value()) << h_.state().form_message.value_or("");
    EXPECT_EQ(h_.secret("kim@example.com"), "right pass");
    EXPECT_FALSE(h_.journal_present());
}

TEST_F(AccountsRealServers, CalDavThroughTheAddRoadAgainstApache) {
    auto server =
        loopback::ApacheDavServer::start(ca_->dir.path() / "apache", ca_->ca, {"kim", "pass "});
    if (!server && server.error().program_missing) GTEST_SKIP() << server.error().text;
    ASSERT_TRUE(server.has_value()) << server.error().text;
    h_.open();

    // Fills and saves one CalDAV account through the add form, against a path on the server.
    const auto add = [&](const std::string& path, const std::string& password) {
        h_.add_form(AccountKind::caldav);
        h_.type("accounts.form.name", "Team");
        h_.type("accounts.form.identity", "kim");
        h_.type("accounts.form.server", (*server)->url(path));
        h_.type("accounts.form.password", password);
        h_.save();
    };

    const std::string before = files();
    // The server's password is "pass " with a trailing space; without it the credential is
    // refused.
    add("/dav/", "pass");
    EXPECT_EQ(h_.state().form_message, "server rejected the saved credential");
    EXPECT_EQ(files(), before);

    // /forbidden/ answers 403 even with the right password, and that status appears in the
    // message.
    add("/forbidden/", "pass ");
    EXPECT_EQ(h_.state().form_message, "server returned HTTP 403");
    EXPECT_TRUE(h_.shows_text("Could not save: server returned HTTP 403"));
    EXPECT_EQ(files(), before);

    // The password's trailing space is part of it.
    add("/dav/", "pass ");
    EXPECT_FALSE(h_.state().form_kind.has_value()) << h_.state().form_message.value_or("");
    const auto store = h_.store();
    ASSERT_EQ(store.accounts.size(), 1U);
    // New CalDAV ids start with "caldav-".
    EXPECT_EQ(store.accounts[0].id.as_str().substr(0, 7), "caldav-");
    EXPECT_EQ(h_.secret(store.accounts[0].id.as_str()), "pass ");
    EXPECT_FALSE(h_.journal_present());
}

}  // namespace
}  // namespace settings::testing
