// The providers card's handlers and the local provider's sync, on a private configuration and
// key folder.

#include "panes/agent_models/provider_actions.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "agent_provider_config/provider_config.hpp"
#include "model_gateway/api_keys.hpp"
#include "panes/agent_models/provider_buffers.hpp"
#include "support/accounts_testing.hpp"

namespace settings::panes::agent_models {
namespace {

namespace apc = mirn::agent_provider_config;
using apc::ProviderConfig;
using apc::ProviderProfile;
using apc::ProviderProtocol;

// Exercises the providers card's handlers, which are save_provider_details, save_provider_key,
// remove_provider_key and sync_local_provider, together with the per-provider field and key
// buffers of ProviderBuffers. All of this runs against a private configuration file and key
// folder. Each handler returns a ProviderNotice that holds either the success text or the refusal.
// The fixture checks results by reloading the configuration from disk and asking the key folder
// whether a key exists. The cases cover when an API key may be sent, when it must be dropped
// because the endpoint moved, and what is written when a save is refused.
constexpr std::string_view kNotSentInTheClear =
    "Provider details were not saved: an API key is only sent over https, or over http to a "
    "loopback address";
constexpr std::string_view kSaved = "Provider details saved.";
constexpr std::string_view kSavedKeyRemoved =
    "Provider details saved. The stored API key was removed because the endpoint moved to "
    "another server; enter the key again for the new endpoint.";

// After a change through automation the details show what is stored, so "Save details" never
// puts the old texts back; a field the person typed into keeps their text.
TEST(ProviderBuffers, AFieldFollowsTheStoreUnlessThePersonTypedIntoIt) {
    ProviderBuffers buffers;
    ProviderFields fields = buffers.fields("p", "Old name", "https://old.example/v1", "m1");
    fields.model.publish("typed model");
    fields = buffers.fields("p", "New name", "https://new.example/v1", "m2");
    EXPECT_EQ(fields.name.get(), "New name");
    EXPECT_EQ(fields.endpoint.get(), "https://new.example/v1");
    EXPECT_EQ(fields.model.get(), "typed model");
}

// The notice's words, whether it says what was saved or why nothing was.
std::string said(const ProviderNotice& notice) { return notice ? *notice : notice.error(); }

class ProviderActions : public ::testing::Test {
  protected:
    ::mirn::account_store::testing::TempDir temp;
    ::mirn::account_store::testing::MemoryKeys keys;
    // Both the configuration and the key folder lie under the test's own temporary directory.
    ProviderStore store{temp.path() / "config" / "agent-providers.json", temp.path() / "keys"};
    ProviderBuffers buffers;

    // Reloads from disk on every call, so assertions see what the handlers saved rather than a
    // cached copy.
    ProviderConfig config() const { return ProviderConfig::load_from(store.config); }
    bool has_key(std::string_view id) const {
        // A key folder that cannot be read counts as holding no key.
        return mirn::model_gateway::secret_configured_in(store.key_dir, id).value_or(false);
    }

    // "a": anthropic at its usual endpoint with a key and model "m"; "b": no key, no model.
    void seed() {
        ProviderConfig seeded = config();
        auto a = ProviderProfile::hosted(ProviderProtocol::anthropic, "a");
        a.model = "m";
        a.models.push_back(apc::ModelDescriptor::typed("m"));
        seeded.upsert(a);
        seeded.upsert(ProviderProfile::hosted(ProviderProtocol::openai_compatible, "b"));
        ASSERT_TRUE(seeded.save());
        // Only provider a gets a key; later tests rely on this, since b can then be pointed at
        // plain http while a cannot.
        ASSERT_TRUE(mirn::model_gateway::set_api_key_in(store.key_dir, "a",
                                                        mirn::secret::SecretString("sk-a")));
    }

    std::string save_details(std::string_view id, std::string_view name, std::string_view url,
                             std::string_view model) {
        // The buffers start from empty stored texts, so publishing marks all three fields as typed
        // by the person, and those values are what gets saved.
        const ProviderFields fields = buffers.fields(id, "", "", "");
        fields.name.publish(std::string(name));
        fields.endpoint.publish(std::string(url));
        fields.model.publish(std::string(model));
        return said(save_provider_details(store, id, fields));
    }
};

TEST_F(ProviderActions, SavingDetailsKeepsOrAddsTheModel) {
    seed();
    // A blank model keeps the stored model m and adds nothing to the list.
    EXPECT_EQ(save_details("a", "Mine", "https://api.anthropic.com/v1", "   "), kSaved);
    auto a = *config().find("a");
    EXPECT_EQ(a.label, "Mine");
    EXPECT_EQ(a.model, "m");
    EXPECT_EQ(a.models.size(), 1u);

    EXPECT_EQ(save_details("a", "Mine", "https://api.anthropic.com/v1", "m"), kSaved);
    // Saving a model that is already in the list does not add it twice.
    EXPECT_EQ(config().find("a")->models.size(), 1u);

    EXPECT_EQ(save_details("a", "Mine", "https://api.anthropic.com/v1", "n"), kSaved);
    a = *config().find("a");
    EXPECT_EQ(a.model, "n");
    // A new model becomes the selected one and is appended after m.
    ASSERT_EQ(a.models.size(), 2u);
    EXPECT_EQ(a.models[1].id, "n");
}

TEST_F(ProviderActions, SavingDetailsOfAGoneProviderWritesNothing) {
    seed();
    // Comparing the write time before and after shows that the configuration file was not
    // rewritten.
    const auto before = std::filesystem::last_write_time(store.config);
    EXPECT_EQ(save_details("gone", "x", "https://x/v1", "m"),
              "Provider details were not saved: Provider is no longer available.");
    EXPECT_EQ(std::filesystem::last_write_time(store.config), before);
}

// An endpoint no provider can be reached at is refused with its reason, which the field keeps
// beside it until an endpoint is taken; nothing is written.
TEST_F(ProviderActions, AnEndpointNoProviderCanUseIsRefusedAndNotSaved) {
    struct Case {
        const char* endpoint;
        std::string_view reason;
    };
    constexpr std::string_view kNotAnAddress =
        "the endpoint is not a complete web address, such as https://api.example.com/v1";
    // The space makes the first address incomplete, and that reason is given instead of its ftp
    // scheme; a host with no scheme and an empty text are also incomplete.
    const Case cases[] = {
        {"ftp://bad host/v1", kNotAnAddress},
        {"ftp://files.example/v1", "the endpoint uses ftp; a provider is reached over https or http"},
        {"api.example.com/v1", kNotAnAddress},
        {"", kNotAnAddress},
    };
    seed();
    const auto before = std::filesystem::last_write_time(store.config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(save_details("b", "Renamed", c.endpoint, "m2"),
                  "Provider details were not saved: " + std::string(c.reason));
        EXPECT_EQ(buffers.fields("b", "", "", "").endpoint_refusal.get(), std::string(c.reason));
    }
    EXPECT_EQ(std::filesystem::last_write_time(store.config), before);
    // The label is still the hosted default, which shows the rename was not saved either.
    EXPECT_EQ(config().find("b")->label, ProviderProfile::hosted(ProviderProtocol::openai_compatible, "b").label);

    EXPECT_EQ(save_details("b", "Renamed", "http://gateway.example/v1", "m2"), kSaved);
    // b holds no key, so plain http to another server is accepted.
    EXPECT_EQ(buffers.fields("b", "", "", "").endpoint_refusal.get(), std::nullopt);
    EXPECT_EQ(config().find("b")->endpoint, "http://gateway.example/v1");
}

TEST_F(ProviderActions, AKeyNeverTravelsInTheClearNorFollowsToAnotherServer) {
    struct Case {
        const char* name;
        const char* endpoint;
        std::string_view notice;
        bool key_kept;
    };
    // Provider a keeps its key only when host and port stay the same over https. Numeric loopback
    // literals allow http but count as another server, so the key is removed. Localhost by name is
    // not treated as loopback, so, as with plain http elsewhere, the save is refused and the key
    // stays.
    const Case cases[] = {
        {"same server, other path", "https://api.anthropic.com/v2", kSaved, true},
        {"loopback IPv4 literal", "http://127.0.0.2:8080/v1", kSavedKeyRemoved, false},
        {"loopback IPv6 literal", "http://[::1]:8080/v1", kSavedKeyRemoved, false},
        {"localhost by name", "http://localhost:8080/v1", kNotSentInTheClear, true},
        {"plain http elsewhere", "http://api.anthropic.com/v1", kNotSentInTheClear, true},
        {"port change", "https://api.anthropic.com:8443/v1", kSavedKeyRemoved, false},
        {"host change", "https://proxy.example/v1", kSavedKeyRemoved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly seeded configuration and key folder, because an earlier
        // case may have moved the endpoint or removed the key.
        std::filesystem::remove_all(temp.path() / "config");
        std::filesystem::remove_all(store.key_dir);
        seed();
        EXPECT_EQ(save_details("a", "Anthropic", c.endpoint, ""), c.notice);
        EXPECT_EQ(has_key("a"), c.key_kept);
        const bool refused = c.notice == kNotSentInTheClear;
        EXPECT_EQ(config().find("a")->endpoint,
                  refused ? "https://api.anthropic.com/v1" : c.endpoint);
    }
}

TEST_F(ProviderActions, APlainHttpServerWithoutAKeyStaysAllowed) {
    seed();
    // Plain http to a LAN address is accepted here because b holds no key.
    EXPECT_EQ(save_details("b", "LAN", "http://192.168.1.20:8000/v1", ""), kSaved);
    mirn::secret::SecretBuffer key = buffers.api_key("b");
    key.set("sk-b");
    // Storing a key for that endpoint is then refused, because the key would travel in the clear.
    EXPECT_EQ(save_provider_key(store, "b", key),
              std::unexpected(std::string("API key was not saved: an API key is only sent over "
                                          "https, or over http to a loopback address")));
    // The key buffer is emptied even though the save was refused.
    EXPECT_TRUE(key.is_empty());
    EXPECT_FALSE(has_key("b"));
    // A keyless provider on plain http is not reported as a configuration problem.
    EXPECT_EQ(config().validation_errors([&](std::string_view id) { return has_key(id); }).size(),
              0u);
}

TEST_F(ProviderActions, AFailingKeyRemovalRefusesTheMove) {
    seed();
    ::mirn::account_store::testing::write_bytes(store.key_dir / "api-keys.enc", "damaged");
    const std::string notice = save_details("a", "Anthropic", "https://proxy.example/v1", "");
    EXPECT_TRUE(notice.starts_with("Provider details were not saved: ")) << notice;
    EXPECT_EQ(config().find("a")->endpoint, "https://api.anthropic.com/v1");
}

TEST_F(ProviderActions, KeysAreSavedReplacedAndRemoved) {
    seed();
    mirn::secret::SecretBuffer key = buffers.api_key("b");
    // A key made only of blanks counts as no key.
    key.set("   ");
    EXPECT_EQ(save_provider_key(store, "b", key),
              std::unexpected(std::string("API key was not saved: enter an API key")));
    EXPECT_FALSE(has_key("b"));

    key.set("sk-b");
    EXPECT_EQ(save_provider_key(store, "b", key), "API key saved in the Mirn vault.");
    EXPECT_TRUE(key.is_empty());
    EXPECT_TRUE(has_key("b"));
    // Asking the buffers for b again returns a buffer that shares its storage with the one already
    // held.
    EXPECT_TRUE(buffers.api_key("b").shares_with(key));

    EXPECT_EQ(remove_provider_key(store, "b"), "API key removed from the Mirn vault.");
    EXPECT_FALSE(has_key("b"));

    ::mirn::account_store::testing::write_bytes(store.key_dir / "api-keys.enc", "damaged");
    key.set("sk-b");
    const ProviderNotice saved = save_provider_key(store, "b", key);
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().starts_with("API key was not saved: ")) << saved.error();
    const ProviderNotice removed = remove_provider_key(store, "b");
    ASSERT_FALSE(removed.has_value());
    EXPECT_TRUE(removed.error().starts_with("API key was not removed: ")) << removed.error();
}

TEST_F(ProviderActions, WipingLeavesEveryKeyBufferEmpty) {
    mirn::secret::SecretBuffer a = buffers.api_key("a");
    mirn::secret::SecretBuffer b = buffers.api_key("b");
    a.set("sk-a");
    b.set("sk-b");
    buffers.wipe_api_keys();
    // Wiping also empties the buffers already handed out to callers, not only the ones kept inside
    // ProviderBuffers.
    EXPECT_TRUE(a.is_empty());
    EXPECT_TRUE(b.is_empty());
}

// Builds a ready model whose endpoint, when a url is given, names the model's own id, so only the
// url and the running flag decide whether it counts as served on loopback.
InstalledLocalModel ready_model(std::string id, bool running, std::string url) {
    InstalledLocalModel model;
    model.package.id = id;
    model.package.name = id + " name";
    model.package.revision = "r1";
    phase::Ready ready{running, std::nullopt};
    if (!url.empty()) ready.endpoint = LocalModelEndpoint{std::move(url), id};
    model.phase = ready;
    return model;
}

TEST_F(ProviderActions, TheLocalProviderFollowsTheRunningLoopbackModel) {
    // Nothing local and no local profile: the configuration is not even written.
    sync_local_provider(store, {});
    EXPECT_FALSE(std::filesystem::exists(store.config));

    const std::vector<InstalledLocalModel> served = {
        ready_model("a", false, ""), ready_model("b", true, "http://127.0.0.1:8011/v1")};
    sync_local_provider(store, served);
    ASSERT_EQ(config().providers().size(), 1u);
    ProviderProfile local = config().providers()[0];
    EXPECT_TRUE(local.is_local_vllm_candidate());
    EXPECT_TRUE(local.enabled);
    EXPECT_EQ(local.endpoint, "http://127.0.0.1:8011/v1");
    EXPECT_EQ(local.model, "b");
    ASSERT_EQ(local.models.size(), 2u);
    EXPECT_EQ(local.models[0].revision, "r1");

    // A model served under a host name is not on loopback: the profile is disabled.
    const std::vector<InstalledLocalModel> named = {
        ready_model("b", true, "http://localhost:8011/v1")};
    sync_local_provider(store, named);
    local = config().providers()[0];
    EXPECT_FALSE(local.enabled);
    // The disabled profile keeps the last loopback endpoint instead of taking the host-name one.
    EXPECT_EQ(local.endpoint, "http://127.0.0.1:8011/v1");

    sync_local_provider(store, {});
    local = config().providers()[0];
    // With no models, the profile stays in the configuration, emptied of its models and of a
    // selected model.
    EXPECT_TRUE(local.models.empty());
    EXPECT_EQ(local.model, std::nullopt);
}

TEST_F(ProviderActions, ProblemsOfTheConfigurationAreNamed) {
    seed();
    ProviderConfig broken = config();
    auto plain = ProviderProfile::hosted(ProviderProtocol::openai_compatible, "c");
    plain.endpoint = "http://10.0.0.2/v1";
    broken.upsert(plain);
    auto nowhere = ProviderProfile::hosted(ProviderProtocol::openai_compatible, "d");
    nowhere.endpoint = "not a url";
    broken.upsert(nowhere);
    broken.set_default_provider("ghost");
    ASSERT_TRUE(broken.save());
    ASSERT_TRUE(mirn::model_gateway::set_api_key_in(store.key_dir, "c",
                                                    mirn::secret::SecretString("sk-c")));
    const auto problems =
        config().validation_errors([&](std::string_view id) { return has_key(id); });
    // Three problems are named, in this order: c holds a key yet uses plain http to a non-loopback
    // address, d has no valid endpoint, and the default names the missing provider ghost.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].text.find("holds an API key"), std::string::npos);
    EXPECT_NE(problems[1].text.find("no valid endpoint"), std::string::npos);
    EXPECT_NE(problems[2].text.find("ghost"), std::string::npos);
}

}  // namespace
}  // namespace settings::panes::agent_models
