#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "agent_provider_config/provider_config.hpp"
#include "commands/operation_entries.hpp"
#include "fake_host.hpp"
#include "file_lock/wait_hook.hpp"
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
using mirn::toolkit::PollOutcome;
using mirn::toolkit::StartOutcome;
using testing::FakeHost;
using testing::invocation;

constexpr std::string_view kProviderCommand = "settings.agent-provider-operation";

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

    // One change from start to its answer, told as handled or failed.
    InvokeOutcome run(std::string_view payload) {
        const std::uint8_t id = next_run_++;
        const StartOutcome started = start(id, payload);
        if (started.state == StartOutcome::State::Failed) {
            return InvokeOutcome::failed(started.message);
        }
        EXPECT_EQ(started, StartOutcome::pending());
        const std::optional<PollOutcome> polled = answer(id);
        if (!polled) return InvokeOutcome::failed("no answer");
        if (polled->state == PollOutcome::State::Completed) return InvokeOutcome::handled();
        return InvokeOutcome::failed(polled->message);
    }
    std::uint8_t next_run_ = 100;

    StartOutcome start(std::uint8_t id, std::string_view payload) {
        return commands.start(invocation(id), OperationKind::Effect, kProviderCommand, payload, {});
    }

    // Polls as the window does at each turn, until the operation answers.
    std::optional<PollOutcome> answer(std::uint8_t id) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto polled = commands.poll(invocation(id), false, {})) return polled;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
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

// Another program holds the configuration's lock: the start answers at once, the window goes on
// answering, and the change lands when the lock is let go. A cancel cannot take it back then.
TEST_F(ProviderCommandsTest, AChangeWaitsForTheLockOnTheWorkerWhileTheWindowAnswers) {
    std::atomic<bool> waiting = false;
    const mirn::file_lock::WaitHookForTesting hook([&] { waiting = true; });
    std::optional<mirn::file_lock::FileLock> other(*ProviderConfig::lock(host.files.config));

    ASSERT_EQ(start(1, R"({"Add":{"protocol":"anthropic"}})"), StartOutcome::pending());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!waiting && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(waiting);
    // The window's other calls are answered meanwhile; this one has no answer yet.
    EXPECT_EQ(commands.start(invocation(2), OperationKind::Effect, "settings.power-operation",
                             R"("Refresh")", {}),
              StartOutcome::pending());
    EXPECT_EQ(commands.poll(invocation(1), false, {}), std::nullopt);
    EXPECT_EQ(commands.poll(invocation(1), true, {}), std::nullopt);
    EXPECT_EQ(config().find("anthropic"), nullptr);
    EXPECT_TRUE(host.selected.empty());

    other.reset();
    EXPECT_EQ(answer(1), PollOutcome::completed(invocation(1), ""));
    EXPECT_NE(config().find("anthropic"), nullptr);
    EXPECT_EQ(host.selected, std::vector<Section>{Section::AgentModels});
    // Answered once; a later poll is another's.
    host.children_poll = PollOutcome::cancelled(invocation(1), "child");
    EXPECT_EQ(commands.poll(invocation(1), false, {}), host.children_poll);
}

// The lock held past its patience: the refusal is the synchronous path's own, and nothing lands.
TEST_F(ProviderCommandsTest, ALockHeldPastItsPatienceFailsTheChangeAndNothingLands) {
    seed();
    const auto before = ::mirn::account_store::testing::read_bytes(host.files.config);
    const auto other = ProviderConfig::lock(host.files.config);
    ASSERT_TRUE(other.has_value());
    ASSERT_EQ(start(1, R"({"SetEnabled":{"id":"b","enabled":true}})"), StartOutcome::pending());
    EXPECT_EQ(answer(1), PollOutcome::failed(invocation(1), "operation_failed",
                                             "provider settings were not saved: another program "
                                             "is changing the agent providers; try again in a "
                                             "moment"));
    EXPECT_EQ(::mirn::account_store::testing::read_bytes(host.files.config), before);
    EXPECT_TRUE(host.selected.empty());
    EXPECT_TRUE(host.provider_notices.empty());
}

// Changes started back to back land in the order started, each seeing the one before: posted
// while the lock is held, they all wait together, and none overtakes another once it is free.
TEST_F(ProviderCommandsTest, ChangesStartedBackToBackLandInOrder) {
    std::optional<mirn::file_lock::FileLock> other(*ProviderConfig::lock(host.files.config));
    const std::string_view payloads[] = {
        R"({"Add":{"protocol":"openai-compatible"}})",
        R"({"SetEnabled":{"id":"openai-compatible","enabled":false}})",
        R"({"SetEnabled":{"id":"openai-compatible","enabled":true}})",
        R"({"SetEnabled":{"id":"openai-compatible","enabled":false}})",
        R"({"Add":{"protocol":"openai-compatible"}})",
    };
    std::uint8_t id = 1;
    for (const std::string_view payload : payloads) {
        ASSERT_EQ(start(id++, payload), StartOutcome::pending());
    }
    other.reset();
    // Polled last to first: the answers are kept for their own invocations.
    EXPECT_EQ(answer(5), PollOutcome::failed(invocation(5), "operation_failed",
                                             "this provider is already configured; its details "
                                             "and key are kept"));
    for (std::uint8_t n = 4; n >= 1; --n) EXPECT_EQ(answer(n), PollOutcome::completed(invocation(n), ""));
    ASSERT_NE(config().find("openai-compatible"), nullptr);
    EXPECT_FALSE(config().find("openai-compatible")->enabled);
}

// A change the worker cannot take is answered at once, as before.
TEST_F(ProviderCommandsTest, AnUnreadableOrMisdirectedChangeIsAnsweredAtOnce) {
    EXPECT_EQ(start(1, "{"), StartOutcome::failed("EOF while parsing an object at line 1 column 1"));
    EXPECT_EQ(commands.start(invocation(2), OperationKind::Navigation, kProviderCommand,
                             R"({"Remove":{"id":"a"}})", {}),
              StartOutcome::failed("provider configuration requires an effect operation"));
    EXPECT_EQ(host.default_starts, 0);
    EXPECT_FALSE(std::filesystem::exists(host.files.config));
}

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
