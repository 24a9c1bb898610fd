#include <gtest/gtest.h>

#include <filesystem>

#include "agent_provider_config/provider_config.hpp"
#include "commands/operation_entries.hpp"
#include "fake_host.hpp"
#include "model_gateway/api_keys.hpp"
#include "model_gateway/endpoint_change.hpp"
#include "support/accounts_testing.hpp"

namespace settings {
namespace {

using mirn::actions::OperationKind;
using mirn::agent_provider_config::ProviderConfig;
using mirn::agent_provider_config::ProviderProfile;
using mirn::agent_provider_config::ProviderProtocol;
using mirn::toolkit::InvokeOutcome;
using testing::FakeHost;

class ProviderCommandsTest : public ::testing::Test {
  protected:
    ::mirn::account_store::testing::TempDir temp;
    ::mirn::account_store::testing::MemoryKeys keys;
    FakeHost host;
    OperationCommands commands{host};

    void SetUp() override {
        host.files = {temp.path() / "config" / "agent-providers.json", temp.path() / "keys"};
    }

    ProviderConfig config() const { return ProviderConfig::load_from(host.files.config); }

    InvokeOutcome run(std::string_view payload) {
        return commands.invoke(OperationKind::Effect, "settings.agent-provider-operation", payload);
    }

    // "a" (anthropic, enabled, model "m") as default, "b" (disabled, model "m"), "c" (no model);
    // "a" has a key.
    void seed() {
        ProviderConfig seeded = config();
        auto a = ProviderProfile::hosted(ProviderProtocol::anthropic, "a");
        a.model = "m";
        auto b = ProviderProfile::hosted(ProviderProtocol::openai_compatible, "b");
        b.model = "m";
        b.enabled = false;
        seeded.upsert(a);
        seeded.upsert(b);
        seeded.upsert(ProviderProfile::hosted(ProviderProtocol::openai_compatible, "c"));
        seeded.set_default_provider("a");
        ASSERT_TRUE(seeded.save().has_value());
        ASSERT_TRUE(mirn::model_gateway::set_api_key_in(host.files.key_dir, "a",
                                                        mirn::secret::SecretString("sk-a"))
                        .has_value());
    }

    bool has_key(std::string_view id) const {
        return mirn::model_gateway::secret_configured_in(host.files.key_dir, id).value_or(false);
    }
};

TEST_F(ProviderCommandsTest, RefusalsLeaveTheConfigurationAsItWas) {
    seed();
    const auto before = ::mirn::account_store::testing::read_bytes(host.files.config);
    struct Case {
        const char* name;
        std::string_view payload;
        std::string message;
    } const cases[] = {
        {"add unknown protocol", R"({"Add":{"protocol":"gopher"}})",
         "unsupported provider protocol"},
        {"protocol of missing provider", R"({"SetProtocol":{"id":"z","protocol":"anthropic"}})",
         "provider is no longer available"},
        {"unknown protocol", R"({"SetProtocol":{"id":"a","protocol":"x"}})",
         "unsupported provider protocol"},
        {"enable missing provider", R"({"SetEnabled":{"id":"z","enabled":true}})",
         "provider is no longer available"},
        {"remove missing provider", R"({"Remove":{"id":"z"}})", "provider is no longer available"},
        {"default of missing provider", R"({"SetDefault":{"id":"z"}})",
         "provider cannot currently be selected as default"},
        {"default of disabled provider", R"({"SetDefault":{"id":"b"}})",
         "provider cannot currently be selected as default"},
        {"default without a model", R"({"SetDefault":{"id":"c"}})",
         "provider cannot currently be selected as default"},
        {"blank label before lookup", R"({"SetDetails":{"id":"z","label":"  ","endpoint":"e"}})",
         "provider name and endpoint are required"},
        {"blank endpoint", R"({"SetDetails":{"id":"a","label":"A","endpoint":""}})",
         "provider name and endpoint are required"},
        {"details of missing provider", R"({"SetDetails":{"id":"z","label":"Z","endpoint":"e"}})",
         "provider is no longer available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.payload), InvokeOutcome::failed(c.message));
        EXPECT_EQ(::mirn::account_store::testing::read_bytes(host.files.config), before);
    }
    EXPECT_TRUE(host.selected.empty());
}

// A provider already configured keeps the details given to it, and with them the endpoint its
// key was saved for: a second Add says so and changes nothing.
TEST_F(ProviderCommandsTest, AddPutsTheProtocolsHostedProviderInPlaceAndLeavesAConfiguredOne) {
    ASSERT_EQ(run(R"({"Add":{"protocol":"anthropic"}})"), InvokeOutcome::handled());
    ASSERT_EQ(run(R"({"SetDetails":{"id":"anthropic","label":"Mine","endpoint":"https://e"}})"),
              InvokeOutcome::handled());
    ASSERT_EQ(run(R"({"Add":{"protocol":"openai-compatible"}})"), InvokeOutcome::handled());
    const auto before = ::mirn::account_store::testing::read_bytes(host.files.config);
    EXPECT_EQ(run(R"({"Add":{"protocol":"anthropic"}})"),
              InvokeOutcome::failed("this provider is already configured; its details and key "
                                    "are kept"));
    EXPECT_EQ(::mirn::account_store::testing::read_bytes(host.files.config), before);
    const auto saved = config();
    ASSERT_EQ(saved.providers().size(), 2u);
    EXPECT_EQ(saved.providers()[0].label, "Mine");
    EXPECT_EQ(saved.providers()[0].endpoint, "https://e");
    EXPECT_EQ(saved.providers()[1].id, "openai-compatible");
    EXPECT_EQ(saved.providers()[1].protocol, ProviderProtocol::openai_compatible);
    EXPECT_EQ(host.selected.back(), Section::AgentModels);
}

TEST_F(ProviderCommandsTest, ChangesAreSaved) {
    seed();
    ASSERT_EQ(run(R"({"SetProtocol":{"id":"c","protocol":"anthropic"}})"),
              InvokeOutcome::handled());
    ASSERT_EQ(run(R"({"SetEnabled":{"id":"b","enabled":true}})"), InvokeOutcome::handled());
    ASSERT_EQ(run(R"({"SetDefault":{"id":"b"}})"), InvokeOutcome::handled());
    const auto saved = config();
    EXPECT_EQ(saved.find("c")->protocol, ProviderProtocol::anthropic);
    EXPECT_TRUE(saved.find("b")->enabled);
    EXPECT_EQ(saved.default_provider(), "b");
}

TEST_F(ProviderCommandsTest, DetailsKeepTextsAndAddTheModelOnce) {
    seed();
    ASSERT_EQ(run(R"({"SetDetails":{"id":"c","label":"A","endpoint":"http://h/v1","model":"x"}})"),
              InvokeOutcome::handled());
    ASSERT_EQ(run(R"({"SetDetails":{"id":"c","label":"B","endpoint":"http://h/v1","model":"x"}})"),
              InvokeOutcome::handled());
    // A blank model keeps the chosen one; the texts are taken as given.
    ASSERT_EQ(
        run(R"({"SetDetails":{"id":"c","label":" Mine ","endpoint":"http://h/v2","model":"  "}})"),
        InvokeOutcome::handled());
    const auto saved = config();
    const auto* c = saved.find("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->label, " Mine ");
    EXPECT_EQ(c->endpoint, "http://h/v2");
    EXPECT_EQ(c->model, "x");
    ASSERT_EQ(c->models.size(), 1u);
    EXPECT_EQ(c->models[0].id, "x");
}

TEST_F(ProviderCommandsTest, RemovingTheDefaultClearsItAndTakesTheKey) {
    seed();
    ASSERT_EQ(run(R"({"Remove":{"id":"a"}})"), InvokeOutcome::handled());
    const auto saved = config();
    EXPECT_EQ(saved.find("a"), nullptr);
    EXPECT_EQ(saved.default_provider(), std::nullopt);
    EXPECT_FALSE(has_key("a"));
}

TEST_F(ProviderCommandsTest, FailedKeyRemovalPutsTheProviderBack) {
    seed();
    // A key file that cannot be deciphered is never rewritten, so its key cannot be removed.
    ::mirn::account_store::testing::write_bytes(host.files.key_dir / "api-keys.enc", "damaged");
    const auto answer = run(R"({"Remove":{"id":"a"}})");
    ASSERT_EQ(answer.state, InvokeOutcome::State::Failed);
    EXPECT_TRUE(answer.message.starts_with("provider vault key was not removed: "))
        << answer.message;
    const auto saved = config();
    EXPECT_NE(saved.find("a"), nullptr);
    EXPECT_EQ(saved.default_provider(), "a");
}

TEST_F(ProviderCommandsTest, FailedSaveKeepsTheKey) {
    seed();
    // A configuration that cannot be read is never overwritten.
    std::filesystem::remove(host.files.config);
    std::filesystem::create_directories(host.files.config);
    const auto answer = run(R"({"Remove":{"id":"a"}})");
    ASSERT_EQ(answer.state, InvokeOutcome::State::Failed);
    EXPECT_EQ(answer.message, "provider is no longer available");
    const auto add = run(R"({"Add":{"protocol":"anthropic"}})");
    EXPECT_TRUE(add.message.starts_with("provider settings were not saved: ")) << add.message;
    EXPECT_TRUE(std::filesystem::is_directory(host.files.config));
    EXPECT_TRUE(has_key("a"));
}

TEST_F(ProviderCommandsTest, DetailsNeverSendAKeyInTheClear) {
    seed();
    const auto before = config();
    const auto answer =
        run(R"({"SetDetails":{"id":"a","label":"A","endpoint":"http://10.0.0.7/v1","model":null}})");
    ASSERT_EQ(answer.state, InvokeOutcome::State::Failed);
    EXPECT_EQ(answer.message,
              "Provider details were not saved: an API key is only sent over https, or over http "
              "to a loopback address");
    EXPECT_EQ(config().find("a")->endpoint, before.find("a")->endpoint);
    EXPECT_TRUE(has_key("a"));
    EXPECT_TRUE(host.provider_notices.empty());
    // Moving to another server over https takes the key away, and the page is told so.
    ASSERT_EQ(run(R"({"SetDetails":{"id":"a","label":"A","endpoint":"https://proxy.example/v1","model":null}})"),
              InvokeOutcome::handled());
    EXPECT_EQ(host.provider_notices,
              std::vector<std::string>{std::string(mirn::model_gateway::kKeyRemovedNotice)});
    EXPECT_FALSE(has_key("a"));
    // A move that finds no key has nothing to tell.
    ASSERT_EQ(
        run(R"({"SetDetails":{"id":"a","label":"A","endpoint":"https://other.example/v1","model":null}})"),
        InvokeOutcome::handled());
    EXPECT_EQ(host.provider_notices.size(), 1U);
}

}  // namespace
}  // namespace settings
