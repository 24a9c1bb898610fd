// The application's own connection test of a saved account, on the real program, against Dovecot
// and Apache on the loopback interface. The accounts and their secrets are written with the
// accounts library before launch (the private bus has no Secret Service: the vault uses the local
// key), and the program trusts the test's CA through SSL_CERT_FILE.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account_store/account_store.hpp"
#include "account_store/local_key_file.hpp"
#include "account_store/paths.hpp"
#include "account_store/secret_vault.hpp"
#include "json/json.hpp"
#include "loopback/real_servers.hpp"
#include "loopback/test_ca.hpp"
#include "support/accounts_testing.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

// Command under which the program runs account operations; test() starts its "Test" variant on it.
constexpr const char* kCommand = "settings.account-operation";

// Each test creates its CA folder in SetUp, starts its server, seeds the store and only then
// launches, because the accounts and secrets must already be on disk when the program starts.
class AccountServersEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal assertion here ends SetUp and gtest then skips the test body, so ca_ is set
        // whenever a body runs.
        auto folder = loopback::CaFolder::create();
        ASSERT_TRUE(folder.has_value()) << folder.error();
        ca_ = std::move(*folder);
    }

    std::filesystem::path accounts_dir() const {
        // Accounts directory inside the running app's private home; both the store file and the
        // vault are written here.
        return app_.home() / "config" / "mirn" / "accounts";
    }

    // Writes the accounts and their secrets as the program will find them.
    void seed(const std::vector<::mirn::account_store::Account>& accounts,
              const std::vector<std::pair<std::string, std::string>>& secrets) {
        std::filesystem::create_directories(accounts_dir());
        ::mirn::account_store::AccountStore store;
        for (const auto& account : accounts) store.upsert(account);
        // save_in must succeed before the vault is opened in the same directory, or the program
        // would start with secrets but no accounts.
        ASSERT_TRUE(store.save_in(accounts_dir()).has_value());
        // Held for the rest of seed, so the vault opened and saved below resolves its state
        // location under the app's home rather than the test runner's.
        const ::mirn::account_store::testing::ScopedEnv state("XDG_STATE_HOME",
                                                              (app_.home() / "state").c_str());
        ::mirn::account_store::KeyProviders providers;
        // The only key provider is the local key file beside the accounts, so the vault is
        // encrypted with a key the program can also reach from its own home.
        providers.push_back(std::make_unique<::mirn::account_store::LocalKeyFile>(
            ::mirn::account_store::local_key_path(accounts_dir())));
        auto vault =
            ::mirn::account_store::SecretVault::open_with(accounts_dir(), std::move(providers));
        for (const auto& [id, secret] : secrets) {
            vault.put(::mirn::account_store::AccountId(id), mirn::secret::SecretString(secret));
        }
        // Checked because a vault that never reached disk would make the later connection checks
        // fail for an unrelated reason.
        ASSERT_TRUE(vault.try_save().has_value());
    }

    void launch() {
        // The CA file reaches only the child's environment, so the loopback servers' certificates
        // verify while the system trust store stays untouched; start-up is bounded at twenty
        // seconds.
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20),
                                {"SSL_CERT_FILE=" + ca_->ca.ca_file.string()}))
            << app_.error();
    }

    json test(const std::string& id) {
        // For id "caldav-right" the payload is {"Test":{"id":"caldav-right"}}; finished waits for
        // the operation to end and returns its final record, whose state, output, code and message
        // the tests read.
        const std::string payload = json{{"Test", {{"id", id}}}}.dump();
        return testing::finished(
            app_, testing::start_operation(app_, kCommand, testing::kEffect, payload));
    }

    static ::mirn::account_store::Account account(const std::string& id, const std::string& type,
                                                  json config) {
        ::mirn::account_store::Account made{::mirn::account_store::AccountId(id),
                                            ::mirn::account_store::AccountTypeId(type),
                                            id,
                                            {},
                                            true,
                                            0,
                                            std::nullopt};
        // The config goes through text into the program's own JSON value type; if that read fails
        // the account keeps the config it was built with.
        auto value = mirn::json::read<mirn::json::Value>(config.dump());
        if (value) made.config = std::move(*value);
        return made;
    }

    // Heap-held so SetUp can move the created folder in; its directory also holds each server's
    // working files.
    std::unique_ptr<loopback::CaFolder> ca_;
    testing::RunningApp app_;
};

TEST_F(AccountServersEndToEnd, MailCheckAgainstDovecot) {
    auto server = loopback::DovecotServer::start(ca_->dir.path() / "dovecot", ca_->ca,
                                                 {{"kim", "right pass"}});
    // Without Dovecot installed the test is skipped rather than failed; any other start error
    // stops it on the next line.
    if (!server && server.error().program_missing) GTEST_SKIP() << server.error().text;
    ASSERT_TRUE(server.has_value()) << server.error().text;
    // Both accounts share this config and differ only in their secrets, so the outcome depends on
    // the credential alone.
    const json config = {{"display_name", "Kim"},   {"email", "kim@example.com"},
                         {"imap_host", "localhost"}, {"imap_port", (*server)->port()},
                         {"imap_tls", true},         {"smtp_host", "localhost"},
                         {"smtp_port", 465},         {"smtp_tls", true},
                         {"username", "kim"}};
    seed({account("right@example.com", "email", config), account("wrong@example.com", "email", config)},
         {{"right@example.com", "right pass"}, {"wrong@example.com", "wrong pass"}});
    launch();

    const json right = test("right@example.com");
    EXPECT_EQ(right["state"], "completed") << right;
    EXPECT_EQ(right["output"], "IMAP sign-in succeeded");
    const json wrong = test("wrong@example.com");
    EXPECT_EQ(wrong["state"], "failed") << wrong;
    EXPECT_EQ(wrong["code"], "account_connection_failed");
}

TEST_F(AccountServersEndToEnd, CalDavCheckAgainstApache) {
    auto server =
        loopback::ApacheDavServer::start(ca_->dir.path() / "apache", ca_->ca, {"kim", "pass "});
    // Same skip rule as the Dovecot test, for a machine without Apache.
    if (!server && server.error().program_missing) GTEST_SKIP() << server.error().text;
    ASSERT_TRUE(server.has_value()) << server.error().text;
    const json config = {{"display_name", "Team"},
                         {"server_url", (*server)->url("/dav/")},
                         {"username", "kim"}};
    // The two secrets differ only by the trailing space, so the right account passes only if its
    // secret reaches the server byte for byte.
    seed({account("caldav-right", "caldav", config), account("caldav-wrong", "caldav", config)},
         {{"caldav-right", "pass "}, {"caldav-wrong", "pass"}});
    launch();

    const json right = test("caldav-right");
    EXPECT_EQ(right["state"], "completed") << right;
    const json wrong = test("caldav-wrong");
    EXPECT_EQ(wrong["state"], "failed") << wrong;
    EXPECT_EQ(wrong["code"], "account_connection_failed");
    EXPECT_EQ(wrong["message"], "server rejected the saved credential");
}

}  // namespace
}  // namespace settings
