// The real program with a real desktop keyring on its private bus: API keys saved from the Agent
// Models page go under a vault key the keyring keeps; a keyring that cannot keep it sends the
// key to the owner-only key file, the page says so, and a later start moves it to the keyring.
// The private bus itself starts nothing the machine has installed.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shared/keyring_daemon.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;
using Login = mirn::testing::KeyringDaemon::Login;

constexpr const char* kKeyringSection = "settings.section:agent_models";
constexpr const char* kKeyStored = "API key is stored in the Mirn vault.";
constexpr const char* kKeptLocally =
    "The desktop Secret Service did not keep the vault key, so API keys are sealed under an "
    "owner-only local key file. Install or unlock a Secret Service for stronger key custody.";

class KeyringEndToEnd : public ::testing::Test {
  protected:
    // Skips the test where the daemon is not installed and fails it where it does not serve the
    // bus: the test goes on only when `keyring_ready()`.
    void start_keyring(Login login) {
        keyring_.reset();
        keyring_.emplace(app_.home() / "keyring", app_.address(), login);
        if (!keyring_->installed()) GTEST_SKIP() << keyring_->error();
        ASSERT_TRUE(keyring_->running()) << keyring_->error();
    }
    bool keyring_ready() const { return keyring_ && keyring_->running(); }

    void launch() {
        ASSERT_TRUE(app_.launch()) << app_.error();
        const json opened =
            testing::finished(app_, testing::invoke(app_, kKeyringSection, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
    }
    // Types a key for a new Anthropic provider and saves it as a person does; the page then
    // tells that a key is stored.
    void save_a_key() {
        const json added =
            testing::finished(app_, testing::invoke(app_, kKeyringSection, "add-anthropic", "{}"));
        ASSERT_EQ(added["state"], "completed") << added;
        ASSERT_TRUE(shows("Remove key"));
        const json typed =
            testing::activate(app_, "agent-models-api-key-anthropic", "set-value", "sk-test");
        ASSERT_EQ(typed["state"], "completed") << typed;
        const json saved = testing::finished(
            app_, testing::activate(app_, "agent-models-set-api-key-anthropic", "click", ""));
        ASSERT_EQ(saved["state"], "completed") << saved;
        ASSERT_TRUE(shows(kKeyStored));
    }
    bool shows(const std::string& label) {
        return testing::wait_for_node(
                   app_, [&](const json& node) { return node.value("label", json()) == label; })
            .has_value();
    }
    bool shows_now(const std::string& label) {
        return testing::shows_label(testing::accessibility(app_), label);
    }
    // The vault keys kept in files, outside any keyring.
    std::size_t key_files() const {
        const std::filesystem::path folder = app_.home() / "state" / "mirn" / "vault-keys";
        std::error_code missing;
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
            count += entry.path().extension() == ".key" ? 1 : 0;
        }
        return count;
    }
    std::size_t keys_in_keyring() {
        return keyring_->count_items({{"xdg:schema", mirn::testing::kVaultKeySchema}});
    }

    testing::RunningApp app_;
    std::optional<mirn::testing::KeyringDaemon> keyring_;
};

TEST_F(KeyringEndToEnd, AnApiKeyIsKeptUnderAKeyOfTheDefaultCollectionAndNeverInAFile) {
    start_keyring(Login::unlocked);
    if (!keyring_ready()) return;
    launch();
    save_a_key();
    EXPECT_FALSE(shows_now(kKeptLocally));
    EXPECT_EQ(key_files(), 0U);
    EXPECT_EQ(keys_in_keyring(), 1U);

    // Another run reads it back through the keyring.
    app_.stop();
    launch();
    ASSERT_TRUE(shows("Remove key"));
    EXPECT_TRUE(shows(kKeyStored));
    EXPECT_EQ(key_files(), 0U);
}

TEST_F(KeyringEndToEnd, AKeyringThatCannotKeepTheKeyLeavesItInTheKeyFileUntilOneCan) {
    // The keyring answers but has no default collection, and the prompt that would make one
    // cannot be shown.
    start_keyring(Login::none);
    if (!keyring_ready()) return;
    launch();
    save_a_key();
    EXPECT_TRUE(shows(kKeptLocally));
    EXPECT_EQ(key_files(), 1U);
    EXPECT_EQ(keys_in_keyring(), 0U);
    EXPECT_TRUE(testing::save_frame(app_, "agent_models_local_vault_key"));

    // The next session's keyring keeps keys: the next start moves the key into it, on a worker
    // while the window is already up, and the page follows the key file it rewrote.
    app_.stop();
    start_keyring(Login::unlocked);
    if (!keyring_ready()) return;
    launch();
    ASSERT_TRUE(shows("Remove key"));
    EXPECT_TRUE(testing::becomes([&] { return !shows_now(kKeptLocally); }));
    EXPECT_TRUE(shows(kKeyStored));
    EXPECT_EQ(key_files(), 0U);
    EXPECT_EQ(keys_in_keyring(), 1U);
}

// The names the bus at `address` can start.
std::vector<std::string> activatable_names(const std::string& address) {
    auto connection = sdbus::createSessionBusConnectionWithAddress(address);
    auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    std::vector<std::string> names;
    bus->callMethod("ListActivatableNames")
        .onInterface("org.freedesktop.DBus")
        .storeResultsTo(names);
    std::ranges::sort(names);
    return names;
}

TEST(PrivateSessionBus, StartsOnlyTheServicesOfTheTestsOwnFolder) {
    testing::RunningApp app;
    ASSERT_FALSE(app.address().empty()) << app.error();
    // Whatever the machine has installed (a keyring, say), none of it can start here.
    EXPECT_EQ(activatable_names(app.address()), std::vector<std::string>{"org.freedesktop.DBus"});

    // A service the test puts in the bus's folder can.
    std::ofstream(app.service_dir() / "io.mirn.test.Started.service")
        << "[D-BUS Service]\nName=io.mirn.test.Started\nExec=/bin/true\n";
    auto connection = sdbus::createSessionBusConnectionWithAddress(app.address());
    auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bus->callMethod("ReloadConfig").onInterface("org.freedesktop.DBus");
    EXPECT_EQ(activatable_names(app.address()),
              (std::vector<std::string>{"io.mirn.test.Started", "org.freedesktop.DBus"}));
}

}  // namespace
}  // namespace settings
