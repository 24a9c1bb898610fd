// External Accounts in the real program with a Secret Service that takes its calls and holds
// them: the start's move of the credential vault's key, the page's reading of the vault, a
// confirmed removal and automation's removal all wait for the service off the window's thread,
// and the window answers throughout.
// The program is let wait ten minutes for each call to the service, so that a call made on the
// window's thread would hold the window until the service answers; the test judges what answers
// while the service holds a call, never how fast anything answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "account_store/local_key_file.hpp"
#include "account_store/paths.hpp"
#include "account_store/secret_vault.hpp"
#include "shared/held_secret_service.hpp"
#include "shared/keyring_daemon.hpp"
#include "support/held_answers.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

constexpr const char* kAccountsPage = "settings.section:external_accounts";
const std::string kPatience = "MIRN_SECRET_SERVICE_PATIENCE_MS=600000";

json mail_account(const std::string& id, const std::string& name) {
    return {{"id", id},
            {"type_id", "email"},
            {"display_name", name},
            {"config",
             {{"display_name", name},
              {"email", id},
              {"imap_host", "imap.example.com"},
              {"imap_port", 993},
              {"imap_tls", true},
              {"smtp_host", "smtp.example.com"},
              {"smtp_port", 465},
              {"smtp_tls", true},
              {"username", id}}}};
}

class HeldKeyringAccounts : public ::testing::Test {
  protected:
    std::filesystem::path accounts_dir() const {
        return app_.home() / "config" / "mirn" / "accounts";
    }
    // Two mail accounts with their passwords, the vault sealed under a local key kept beside it
    // (where an earlier version kept it), as a session without a Secret Service left them.
    void seed_accounts() {
        std::filesystem::create_directories(accounts_dir());
        std::ofstream(accounts_dir() / "accounts.json") << json{
            {"accounts",
             {mail_account("kim@example.com", "Kim at work"),
              mail_account("sam@example.com", "Sam at home")}},
            {"active", json::object()}}.dump();
        const auto vault_dir = mirn::account_store::vault_dir_in(accounts_dir());
        mirn::account_store::KeyProviders local;
        local.push_back(std::make_unique<mirn::account_store::LocalKeyFile>(
            mirn::account_store::legacy_local_key_path(vault_dir)));
        auto vault = mirn::account_store::SecretVault::open_with(accounts_dir(), std::move(local));
        vault.put(mirn::account_store::AccountId("kim@example.com"),
                  mirn::secret::SecretString("kim's password"));
        vault.put(mirn::account_store::AccountId("sam@example.com"),
                  mirn::secret::SecretString("sam's password"));
        ASSERT_TRUE(vault.try_save().has_value());
    }
    std::vector<std::string> stored_ids() const {
        const json store = testing::json_file(accounts_dir() / "accounts.json");
        std::vector<std::string> ids;
        for (const json& account : store["accounts"]) ids.push_back(account["id"]);
        return ids;
    }
    bool stored(const std::string& id) const {
        const std::vector<std::string> ids = stored_ids();
        return std::ranges::find(ids, id) != ids.end();
    }
    void answers_while_held() { testing::answers_while_held(app_, *service_, kAccountsPage); }

    testing::RunningApp app_;
    std::optional<mirn::testing::HeldSecretService> service_;
};

TEST_F(HeldKeyringAccounts, ExternalAccountsAnswersWhileTheSecretServiceHoldsItsCalls) {
    ASSERT_NO_FATAL_FAILURE(seed_accounts());
    service_.emplace(app_.home() / "held-keyring", app_.address());
    if (!service_->installed()) GTEST_SKIP() << service_->error();
    ASSERT_TRUE(service_->running()) << service_->error();

    // The start moves the vault's key into the Secret Service now standing, and the service
    // holds the move's call: the window is up and shows the accounts meanwhile.
    ASSERT_TRUE(app_.launch(std::chrono::seconds(20), {kPatience})) << app_.error();
    ASSERT_TRUE(service_->takes_a_call());
    ASSERT_NO_FATAL_FAILURE(answers_while_held());
    const json opened = testing::finished(app_, testing::invoke(app_, kAccountsPage, "open", "{}"));
    ASSERT_EQ(opened["state"], "completed") << opened;
    ASSERT_TRUE(testing::shows_soon(app_, "Sam at home"));
    ASSERT_NO_FATAL_FAILURE(answers_while_held());
    service_->answer();
    ASSERT_TRUE(testing::becomes([&] {
        return service_->keyring_items("xdg:schema", mirn::testing::kVaultKeySchema) == 1U;
    }));

    // Now each opening of the vault asks the service for its key. A confirmed removal waits for
    // it on the page's worker.
    service_->hold();
    std::size_t before = service_->taken();
    ASSERT_EQ(
        testing::finished(app_, testing::activate(app_, "settings.accounts.remove.sam@example.com",
                                                  "click", ""))["state"],
        "completed");
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
                    return node.value("id", json()) == "settings.accounts.remove.confirm";
                }).has_value());
    const json confirmed = testing::finished(
        app_, testing::activate(app_, "settings.accounts.remove.confirm", "click", ""));
    EXPECT_EQ(confirmed["state"], "completed") << confirmed;
    ASSERT_TRUE(service_->takes_a_call(before));
    ASSERT_NO_FATAL_FAILURE(answers_while_held());
    EXPECT_TRUE(stored("sam@example.com"));

    service_->answer();
    EXPECT_TRUE(testing::becomes([&] { return !stored("sam@example.com"); }));
    EXPECT_TRUE(testing::becomes(
        [&] { return !testing::shows_label(testing::accessibility(app_), "Sam at home"); }));

    // Automation's removal does the same on a worker of the action host, and answers late.
    service_->hold();
    before = service_->taken();
    const json removing = testing::invoke(app_, "settings.account:kim@example.com", "remove", "{}");
    EXPECT_EQ(removing["state"], "pending") << removing;
    ASSERT_TRUE(service_->takes_a_call(before));
    ASSERT_NO_FATAL_FAILURE(answers_while_held());
    EXPECT_TRUE(stored("kim@example.com"));

    service_->answer();
    const json removed = testing::finished(app_, removing);
    EXPECT_EQ(removed["state"], "completed") << removed;
    EXPECT_FALSE(stored("kim@example.com"));
}

}  // namespace
}  // namespace settings
