// The real program with a Secret Service that takes its calls and holds them: the window comes up
// and answers throughout, and what the service says once it answers, late, reaches the page. The
// program is let wait ten minutes for each call to the service, so that a call made on the
// window's thread would hold the window until the service answers, and the test judges what
// answers while the service holds a call, never how fast anything answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shared/held_secret_service.hpp"
#include "shared/keyring_daemon.hpp"
#include "support/held_answers.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

constexpr const char* kHeldSection = "settings.section:agent_models";
constexpr const char* kHeldKeyStored = "API key is stored in the Mirn vault.";
constexpr const char* kHeldNoKey = "No API key stored.";
constexpr const char* kHeldKeptLocally =
    "The desktop Secret Service did not keep the vault key, so API keys are sealed under an "
    "owner-only local key file. Install or unlock a Secret Service for stronger key custody.";
const std::string kHeldPatience = "MIRN_SECRET_SERVICE_PATIENCE_MS=600000";

class HeldKeyring : public ::testing::Test {
  protected:
    // Skips where no keyring daemon is installed, fails where the service does not stand.
    void start_service() {
        service_.emplace(app_.home() / "held-keyring", app_.address());
        if (!service_->installed()) GTEST_SKIP() << service_->error();
        ASSERT_TRUE(service_->running()) << service_->error();
    }
    void launch() {
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20), {kHeldPatience})) << app_.error();
    }
    void open_page() {
        const json opened = testing::finished(app_, testing::invoke(app_, kHeldSection, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
    }
    // A new Anthropic provider with a key typed and saved as a person does.
    void save_a_key(const std::string& key) {
        const json added =
            testing::finished(app_, testing::invoke(app_, kHeldSection, "add-anthropic", "{}"));
        ASSERT_EQ(added["state"], "completed") << added;
        ASSERT_TRUE(shows("Remove key"));
        type_key(key);
        const json saved = testing::finished(
            app_, testing::activate(app_, "agent-models-set-api-key-anthropic", "click", ""));
        ASSERT_EQ(saved["state"], "completed") << saved;
    }
    void type_key(const std::string& key) {
        const json typed =
            testing::activate(app_, "agent-models-api-key-anthropic", "set-value", key);
        ASSERT_EQ(typed["state"], "completed") << typed;
    }
    bool shows(const std::string& label) { return testing::shows_soon(app_, label); }
    bool shows_now(const std::string& label) {
        return testing::shows_label(testing::accessibility(app_), label);
    }
    void answers_while_held() { testing::answers_while_held(app_, *service_, kHeldSection); }
    std::size_t vault_keys_in_keyring() const {
        return service_->keyring_items("xdg:schema", mirn::testing::kVaultKeySchema);
    }

    testing::RunningApp app_;
    std::optional<mirn::testing::HeldSecretService> service_;
};

// The start moves API keys sealed under the local key file into the Secret Service that stands
// now: the window is up and answers while the service holds the move's call, and once the
// service answers the key is in it and the page no longer says the key is kept locally.
TEST_F(HeldKeyring, TheStartDoesNotWaitForTheSecretService) {
    // No Secret Service at first: the key goes under the local key file.
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(open_page());
    ASSERT_NO_FATAL_FAILURE(save_a_key("sk-test"));
    ASSERT_TRUE(shows(kHeldKeptLocally));
    app_.stop();

    start_service();
    if (!service_ || !service_->running()) return;
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(service_->takes_a_call());
    ASSERT_NO_FATAL_FAILURE(answers_while_held());
    ASSERT_NO_FATAL_FAILURE(open_page());
    ASSERT_NO_FATAL_FAILURE(answers_while_held());

    service_->answer();
    EXPECT_TRUE(testing::becomes([&] { return vault_keys_in_keyring() == 1U; }));
    EXPECT_TRUE(testing::becomes([&] { return !shows_now(kHeldKeptLocally); }));
    EXPECT_TRUE(shows(kHeldKeyStored));
}

// Agent Models asks the vault for its providers' keys, and a press saves one, while the service
// holds every call: the page is built and answers, claims nothing of the key meanwhile, and the
// press waits for the service on the page's worker. The late answer reaches both.
TEST_F(HeldKeyring, AgentModelsAnswersWhileTheSecretServiceHoldsItsCalls) {
    start_service();
    if (!service_ || !service_->running()) return;
    service_->answer();
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(open_page());
    ASSERT_NO_FATAL_FAILURE(save_a_key("sk-old"));
    ASSERT_TRUE(shows(kHeldKeyStored));
    ASSERT_EQ(vault_keys_in_keyring(), 1U);
    app_.stop();

    service_->hold();
    const std::size_t before = service_->taken();
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(open_page());
    ASSERT_TRUE(service_->takes_a_call(before));
    ASSERT_NO_FATAL_FAILURE(answers_while_held());
    ASSERT_TRUE(shows("Remove key"));
    EXPECT_FALSE(shows_now(kHeldKeyStored));
    EXPECT_FALSE(shows_now(kHeldNoKey));

    ASSERT_NO_FATAL_FAILURE(type_key("sk-new"));
    const json pressed =
        testing::activate(app_, "agent-models-set-api-key-anthropic", "click", "");
    EXPECT_EQ(pressed["state"], "pending") << pressed;
    ASSERT_NO_FATAL_FAILURE(answers_while_held());

    service_->answer();
    const json saved = testing::finished(app_, pressed);
    EXPECT_EQ(saved["state"], "completed") << saved;
    EXPECT_TRUE(shows(kHeldKeyStored));
    EXPECT_TRUE(shows("Replace key"));
}

}  // namespace
}  // namespace settings
