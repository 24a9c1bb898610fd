// The Agent Models pane over the fake model manager: the first snapshot on the worker, every
// handed operation answered, the presses of the page, and the providers it keeps in step.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "agent_models_harness.hpp"
#include "agent_provider_config/provider_config.hpp"
#include "log/capture.hpp"
#include "model_gateway/api_keys.hpp"
#include "model_gateway/endpoint_change.hpp"
#include "panes/agent_models/model_actions.hpp"
#include "panes/kit/control_saves.hpp"
#include "preferences/control_doc.hpp"
#include "support/accounts_testing.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/long_list_reach.hpp"
#include "support/silent_secret_service.hpp"
#include "support/page_nodes.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::testing {
namespace {

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Anthropic among the stored providers, as an Add leaves it.
void store_anthropic_provider() {
    mirn::agent_provider_config::ProviderConfig config =
        mirn::agent_provider_config::ProviderConfig::load();
    config.upsert(mirn::agent_provider_config::ProviderProfile::hosted(
        mirn::agent_provider_config::ProviderProtocol::anthropic, "anthropic"));
    ASSERT_TRUE(config.save());
}

// The page's texts that follow the control `id`, in order, up to the next control (at most
// `most` of them).
std::vector<std::string> texts_after(const mirn::toolkit::Widget& page, std::string_view id,
                                     std::size_t most = SIZE_MAX) {
    std::vector<std::string> after;
    bool past = false;
    for (const mirn::toolkit::AccessibilityNode& node : page_nodes(page)) {
        if (after.size() == most) break;
        if (past && node.role == mirn::toolkit::Role::Text) {
            after.push_back(node.label);
        } else if (past && node.role != mirn::toolkit::Role::Group &&
                   node.role != mirn::toolkit::Role::Generic) {
            break;
        }
        past = past || node.id == id;
    }
    return after;
}

constexpr std::string_view kProvidersHint =
    "Hosted and compatible endpoints are personal to this device. Credentials remain references "
    "in the system vault.";

TEST(AgentModelsPane, TheFirstSnapshotArrivesFromTheWorkerAndMovesTheLocalProvider) {
    AgentModelsHarness h;
    h.answered();
    EXPECT_TRUE(h.state().service_available);
    ASSERT_EQ(h.state().snapshot.models.size(), 2u);
    EXPECT_TRUE(h.shows("Signed hardware match"));
    EXPECT_TRUE(h.shows("Signature check failed for shard 2."));
    EXPECT_TRUE(h.shows(kProvidersHint));
    // The local provider is kept in step, on the page's worker, but never shown among the
    // hosted ones.
    ASSERT_TRUE(h.until([] {
        return mirn::agent_provider_config::ProviderConfig::load().providers().size() == 1u;
    }));
    const auto config = mirn::agent_provider_config::ProviderConfig::load();
    h.fixture.turn();
    EXPECT_FALSE(h.shows("This device (local)"));
    ASSERT_EQ(config.providers().size(), 1u);
    EXPECT_EQ(config.providers()[0].endpoint, "http://127.0.0.1:8011/v1");
    EXPECT_TRUE(config.providers()[0].enabled);
}

TEST(AgentModelsPane, WithoutTheModelManagerOnlyTheProvidersRemain) {
    AgentModelsHarness h(false);
    h.answered();
    EXPECT_FALSE(h.state().service_available);
    EXPECT_TRUE(h.shows(
        "Install or start mirn-model-manager to inspect hardware, install models, or manage local "
        "model lifecycle. Existing hosted providers remain available above."));
    EXPECT_TRUE(h.shows(kProvidersHint));
    EXPECT_FALSE(h.shows("Hardware fit"));
    // An outage never writes the local provider.
    EXPECT_FALSE(
        std::filesystem::exists(mirn::agent_provider_config::ProviderConfig::default_path()));
    EXPECT_EQ(h.hand(model_op::Start{"phi-3.5"}),
              model_outcome(model_op::Start{"phi-3.5"}, false,
                            "local model is no longer available; refresh and try again"));
}

// The providers show at once; the model manager answers late, with it or without it, and what it
// tells moves nothing of them: a click aimed at a provider's button before it answered lands
// there after.
TEST(AgentModelsPane, TheModelManagersLateFirstReadingMovesNoProviderButton) {
    for (const bool with_manager : {true, false}) {
        SCOPED_TRACE(with_manager ? "with the model manager" : "without it");
        AgentModelsHarness h(with_manager);
        h.fake.sleep("snapshot", 1);
        h.fixture.turn();
        ASSERT_FALSE(h.state().answered);
        const auto before = node_with_id(h.fixture.pane(), "agent-models-add-anthropic");
        ASSERT_TRUE(before);
        h.answered();
        ASSERT_TRUE(shows_text_beginning(h.fixture.pane(), with_manager
                                                               ? "Hardware fit"
                                                               : "Install or start mirn-model-manager"));
        const auto after = node_with_id(h.fixture.pane(), "agent-models-add-anthropic");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->bounds, before->bounds);
    }
}

TEST(AgentModelsPane, RequestsTheSnapshotDoesNotOfferFailAndTheNextOneRuns) {
    AgentModelsHarness h;
    h.answered();
    const std::string gone = "local model is no longer available; refresh and try again";
    const std::string changed = "the recommended model changed; refresh and try again";
    struct Case {
        actions::AgentModelOperation operation;
        std::string message;
    };
    const Case cases[] = {
        {model_op::Start{"ghost"}, gone},
        {model_op::Start{"phi-3.5"}, gone},  // running already: only stop is offered
        {model_op::Stop{"llama-guard"}, gone},
        {model_op::Retry{"llama-guard", "r9"}, gone},
        {model_op::Install{"qwen3-8b", "r1"}, changed},
        {model_op::Install{"other", "r2"}, changed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.hand(c.operation), model_outcome(c.operation, false, c.message));
    }
    EXPECT_EQ(h.runs_of("stop"), 0u);
    EXPECT_EQ(h.hand(model_op::Stop{"phi-3.5"}),
              model_outcome(model_op::Stop{"phi-3.5"}, true,
                            "Stop request accepted by the local model manager"));
    EXPECT_EQ(h.runs_of("stop"), 1u);
}

TEST(AgentModelsPane, AnInstallMatchingTheRecommendationNeedsNoSetUpPress) {
    AgentModelsHarness h;
    h.answered();
    const model_op::Install install{"qwen3-8b", "r2"};
    EXPECT_EQ(h.hand(install),
              model_outcome(install, true,
                            "Model installation request accepted by the local model manager"));
    const std::vector<std::string> expected = {"install",  "--model", "qwen3-8b", "--revision",
                                               "r2", "--accept-license"};
    const auto runs = h.fake.runs();
    EXPECT_NE(std::ranges::find(runs, expected), runs.end());
}

TEST(AgentModelsPane, AFailedCommandIsShownAndAnswered) {
    AgentModelsHarness h;
    h.answered();
    h.fake.fail("stop", 3, "ignored");
    EXPECT_EQ(h.hand(model_op::Stop{"phi-3.5"}),
              model_outcome(model_op::Stop{"phi-3.5"}, false,
                            "Stop failed: model service refused stop"));
    EXPECT_EQ(h.state().message, "Stop failed: model service refused stop");
    EXPECT_TRUE(h.shows("Stop failed: model service refused stop"));
    // Automation pressed no button: its answer is said at the page's foot, under no model's
    // buttons, where it moves nothing.
    EXPECT_FALSE(h.state().message_at.has_value());
    const std::vector<std::string> texts = page_texts(h.fixture.driver().root());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Stop failed: model service refused stop");
    // The same refusal of the model's own "Stop" is said under that model's buttons.
    h.fixture.activate("agent-models-stop-agent_models.local.phi_3_5.stop", "click");
    ASSERT_TRUE(h.until([&] { return h.state().message_at.has_value(); }));
    EXPECT_EQ(h.state().message_at, "phi-3.5");
    EXPECT_EQ(h.state().message, "Stop failed: model service refused stop");
}

TEST(AgentModelsPane, RemovalAsksFirstWhenPressedButNotFromAutomation) {
    AgentModelsHarness h;
    h.answered();
    const std::string button = "agent-models-remove-agent_models.local.phi_3_5.remove";
    h.fixture.activate(button, "click");
    h.fixture.turn();
    EXPECT_EQ(h.state().pending_remove, "phi-3.5");
    EXPECT_TRUE(h.shows("Remove Phi 3.5? This deletes its 2.5 GiB local snapshot. Tasks and "
                        "workspace data are unchanged."));
    EXPECT_TRUE(h.shows("Confirm remove"));
    EXPECT_EQ(h.runs_of("remove"), 0u);
    h.fixture.activate(button, "click");
    ASSERT_TRUE(h.until([&] { return h.runs_of("remove") == 1; }));

    EXPECT_EQ(h.hand(model_op::Remove{"llama-guard"}),
              model_outcome(model_op::Remove{"llama-guard"}, true,
                            "Remove\u2026 request accepted by the local model manager"));
}

TEST(AgentModelsPane, TheLicenceConfirmationOpensAndCloses) {
    // Tall enough that answers stand under their buttons, not over them at the window's foot.
    AgentModelsHarness h(true, {1280, 2000});
    h.answered();
    // A confirm with nothing shown does nothing.
    mirn::ui::controls::ControlDocument(h.fixture.document())
        .key(std::string(am::kLocalConfirmKey))
        .write_bool(true);
    h.fixture.turn();
    h.fixture.settle();
    EXPECT_EQ(h.runs_of("install"), 0u);

    h.fixture.activate("agent-models-setup-local", "click");
    h.fixture.turn();
    EXPECT_EQ(h.state().pending_install, "qwen3-8b");
    EXPECT_TRUE(h.shows("Pinned revision"));
    h.fixture.activate("agent-models-cancel-install", "click");
    h.fixture.turn();
    EXPECT_EQ(h.state().pending_install, std::nullopt);

    h.fixture.activate("agent-models-setup-local", "click");
    h.fixture.turn();
    h.fixture.activate("agent-models-confirm-install", "click");
    ASSERT_TRUE(h.until([&] { return h.runs_of("install") == 1; }));
    // The licence went with the press: "Set up on this device", back in its place, says what
    // came of it.
    const std::string said = "Model installation request accepted by the local model manager.";
    ASSERT_TRUE(h.until([&] { return h.shows(said); }));
    EXPECT_EQ(texts_after(h.fixture.pane(), "agent-models-setup-local", 1),
              std::vector<std::string>{said});
}


// A provider's notice is shown on the providers card, with or without the model manager: a
// save's answer under the row of the button pressed, never at the card's head, where it moved
// the button under a second press.
TEST(AgentModelsPane, ProviderNoticesShowOnTheProvidersCardWhateverTheModelService) {
    for (const bool with_manager : {true, false}) {
        SCOPED_TRACE(with_manager ? "with the model manager" : "without it");
        AgentModelsHarness h(with_manager);
        ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
        h.answered();
        const auto blank = h.fixture.activate("agent-models-set-api-key-anthropic", "click");
        ASSERT_TRUE(h.until([&] {
            return h.state().provider_message == "API key was not saved: enter an API key";
        }));
        // The press is answered as its save ended; the card alone says why.
        EXPECT_EQ(h.answer_of(blank).state, mirn::ui::host::OutcomeState::Failed);
        EXPECT_FALSE(h.state().message.has_value());
        EXPECT_TRUE(h.shows("API key was not saved: enter an API key"));
        // What the vault holds is read on a worker, and said once it answers.
        ASSERT_TRUE(h.until([&] { return h.shows("No API key stored."); }));
        h.fixture.turn();
        EXPECT_EQ(texts_after(h.fixture.pane(), "agent-models-remove-api-key-anthropic", 2),
                  (std::vector<std::string>{"API key was not saved: enter an API key",
                                            "No API key stored."}));
        EXPECT_FALSE(shows_text_beginning(h.fixture.pane(), "That was not done"));
        EXPECT_TRUE(h.shows("Save key"));

        h.fixture.activate("agent-models-api-key-anthropic", "set-value", "sk-typed");
        const auto saved = h.fixture.activate("agent-models-set-api-key-anthropic", "click");
        // The key left the field with the press.
        EXPECT_TRUE(h.pane().buffers()->api_key("anthropic").is_empty());
        ASSERT_TRUE(h.until(
            [&] { return h.state().provider_message == "API key saved in the Mirn vault."; }));
        EXPECT_EQ(h.answer_of(saved).state, mirn::ui::host::OutcomeState::Completed);
        // What the vault now holds is read again on a worker, and said once it answers.
        ASSERT_TRUE(h.until([&] { return h.shows("API key is stored in the Mirn vault."); }));
        h.fixture.turn();
        EXPECT_EQ(texts_after(h.fixture.pane(), "agent-models-remove-api-key-anthropic", 2),
                  (std::vector<std::string>{"API key saved in the Mirn vault.",
                                            "API key is stored in the Mirn vault."}));
        EXPECT_TRUE(h.shows("Replace key"));
        if (!with_manager) h.fixture.save_frame("agent_models_key_saved_without_manager");
    }
}

// With a Secret Service that never answers, the page opens and answers at once, and a key's
// save waits for it on the page's worker: the vault is never asked on the window's thread, where
// each ask waited for the service. Until the vault answers the card claims nothing of the key;
// once it does, the save lands and the card says the key is stored.
TEST(AgentModelsPane, ASecretServiceThatNeverAnswersHoldsNothingOfTheWindow) {
    using mirn::account_store::testing::SilentSecretService;
    SilentSecretService keyring;
    AgentModelsHarness h(false);
    keyring.set_mode(SilentSecretService::Mode::answering);
    ASSERT_TRUE(mirn::model_gateway::set_api_key_in(mirn::model_gateway::default_key_dir(),
                                                    "anthropic",
                                                    mirn::secret::SecretString("sk-old")));
    keyring.set_mode(SilentSecretService::Mode::silent);
    ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
    ASSERT_TRUE(h.until([&] { return h.shows("Replace key") || h.shows("Save key"); }));
    EXPECT_EQ(keyring.asked_on_window(), 0);
    ASSERT_TRUE(keyring.holds_a_call());
    h.fixture.turn();
    EXPECT_FALSE(h.shows("No API key stored."));
    EXPECT_FALSE(h.shows("API key is stored in the Mirn vault."));

    h.fixture.activate("agent-models-api-key-anthropic", "set-value", "sk-new");
    const auto saved = h.fixture.activate("agent-models-set-api-key-anthropic", "click");
    EXPECT_EQ(saved.state, mirn::ui::host::OutcomeState::Pending);
    h.fixture.turn();
    EXPECT_EQ(keyring.asked_on_window(), 0);

    keyring.set_mode(SilentSecretService::Mode::answering);
    ASSERT_TRUE(h.until(
        [&] { return h.state().provider_message == "API key saved in the Mirn vault."; }));
    EXPECT_EQ(h.answer_of(saved).state, mirn::ui::host::OutcomeState::Completed);
    EXPECT_TRUE(h.until([&] { return h.shows("API key is stored in the Mirn vault."); }));
    EXPECT_TRUE(h.shows("Replace key"));
    EXPECT_EQ(keyring.asked_on_window(), 0);
}

// "Stop" pressed becomes "Start", another control: how the model stands once the model manager
// answered is said by the button that took its place.
TEST(AgentModelsPane, AStartOrStopIsAnsweredByTheButtonThatTookItsPlace) {
    AgentModelsHarness h(true, {1280, 2000});
    nlohmann::json after = nlohmann::json::parse(h.fake.snapshot_text());
    after["models"][0]["phase"] = {{"state", "ready"}, {"running", false}};
    h.fake.set_after("stop", after.dump());
    h.answered();
    h.fixture.activate("agent-models-stop-agent_models.local.phi_3_5.stop", "click");
    const std::string said = "Phi 3.5: Ready.";
    ASSERT_TRUE(h.until([&] { return h.shows(said); }));
    // Under the model's row of buttons, "Start" first.
    ASSERT_TRUE(node_with_id(h.fixture.pane(), "agent-models-start-agent_models.local.phi_3_5.start"));
    EXPECT_EQ(texts_after(h.fixture.pane(),
                          "agent-models-remove-agent_models.local.phi_3_5.remove", 1),
              std::vector<std::string>{said});
    EXPECT_EQ(std::ranges::count(page_texts(h.fixture.pane()), said), 1);
}

// A confirmed removal takes its card and its confirmation away: what it came to is said by the
// like button of the one that took its place, once, in words.
TEST(AgentModelsPane, AConfirmedRemovalIsSaidByTheButtonThatTookItsPlace) {
    {
        SCOPED_TRACE("a local model");
        AgentModelsHarness h(true, {1280, 2000});
        nlohmann::json after = nlohmann::json::parse(h.fake.snapshot_text());
        auto& models = after["models"];
        models.erase(models.begin());
        h.fake.set_after("remove", after.dump());
        h.answered();
        const std::string remove = "agent-models-remove-agent_models.local.phi_3_5.remove";
        h.fixture.activate(remove, "click");
        h.fixture.turn();
        ASSERT_TRUE(h.shows("Confirm remove"));
        h.fixture.activate(remove, "click");
        const std::string said = "Phi 3.5 was removed from this device.";
        ASSERT_TRUE(h.until([&] { return h.shows(said); })) << page_texts(h.fixture.pane()).size();
        EXPECT_EQ(texts_after(h.fixture.pane(),
                              "agent-models-remove-agent_models.local.llama_guard.remove", 1),
                  std::vector<std::string>{said});
        EXPECT_EQ(std::ranges::count(page_texts(h.fixture.pane()), said), 1);
    }
    {
        SCOPED_TRACE("a hosted provider");
        // Tall enough that the answer stands under the button, not over it at the window's foot.
        AgentModelsHarness h(false, {1280, 2000});
        ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
        namespace apc = mirn::agent_provider_config;
        apc::ProviderConfig config = apc::ProviderConfig::load();
        config.upsert(apc::ProviderProfile::hosted(apc::ProviderProtocol::openai_compatible,
                                                   "openai-compatible"));
        ASSERT_TRUE(config.save());
        h.answered();
        h.fixture.activate("agent-models-remove-provider-anthropic", "click");
        h.fixture.turn();
        ASSERT_EQ(h.state().pending_provider_removal, "anthropic");
        // Confirmed, the application removes it from the files as its action does.
        const std::string label(config.find("anthropic")->display_label());
        ASSERT_TRUE(config.remove("anthropic"));
        ASSERT_TRUE(config.save());
        const std::string said = label + " was removed.";
        ASSERT_TRUE(h.until([&] { return h.shows(said); }));
        EXPECT_EQ(
            texts_after(h.fixture.pane(), "agent-models-remove-provider-openai-compatible", 1),
            std::vector<std::string>{said});

        EXPECT_EQ(std::ranges::count(page_texts(h.fixture.pane()), said), 1);
    }
}

// The key vault's lock, held as another program holds it: through a lock file of its own, which
// none of this program's threads holds.
std::unique_ptr<testing::HeldPreferencesLock> hold_key_vault(const std::filesystem::path& key_dir) {
    return std::make_unique<testing::HeldPreferencesLock>(key_dir /
                                                          mirn::model_gateway::kKeyFileName);
}

// Another program holds the key vault's lock: the card's save waits for it on the page's worker,
// its button showing so, while the window turns; presses made meanwhile land after it, in order.
TEST(AgentModelsPane, AKeySaveWaitsForTheVaultsLockOffTheWindowAndTheNextPressFollows) {
    AgentModelsHarness h(false);
    ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
    h.answered();
    const std::filesystem::path key_dir = mirn::model_gateway::default_key_dir();
    std::unique_ptr<testing::HeldPreferencesLock> other = hold_key_vault(key_dir);

    h.fixture.activate("agent-models-api-key-anthropic", "set-value", "sk-typed");
    const auto saved = h.fixture.activate("agent-models-set-api-key-anthropic", "click");
    EXPECT_EQ(saved.state, mirn::ui::host::OutcomeState::Pending);
    EXPECT_TRUE(h.pane().buffers()->api_key("anthropic").is_empty());
    const auto removed = h.fixture.activate("agent-models-remove-api-key-anthropic", "click");
    EXPECT_EQ(removed.state, mirn::ui::host::OutcomeState::Pending);
    // Once the worker has met the lock, the button says who it waits for; before, only that it
    // is not saved yet.
    EXPECT_TRUE(h.until([&] {
        const auto button = node_with_id(h.fixture.pane(), "agent-models-set-api-key-anthropic");
        return button && button->description == std::string(panes::kWaitingNote);
    }));
    EXPECT_EQ(h.fixture.poll(saved).state, mirn::ui::host::OutcomeState::Pending);
    EXPECT_FALSE(h.state().provider_message.has_value());

    other.reset();
    ASSERT_TRUE(h.until([&] {
        return h.state().provider_message == "API key removed from the Mirn vault.";
    }));
    EXPECT_EQ(h.answer_of(saved).state, mirn::ui::host::OutcomeState::Completed);
    EXPECT_EQ(h.answer_of(removed).state, mirn::ui::host::OutcomeState::Completed);
    EXPECT_FALSE(mirn::model_gateway::secret_configured_in(key_dir, "anthropic").value_or(true));
    h.fixture.turn();
    EXPECT_NE(node_with_id(h.fixture.pane(), "agent-models-set-api-key-anthropic")->description,
              std::string(panes::kWaitingNote));
}

// A key saved behind another save that waits on the vault's lock is carried out though the
// person leaves the page before it runs: the next page of the kind tells what it came to, by its
// button, and the press is answered by it, never withdrawn.
TEST(AgentModelsPane, AKeySaveWaitingBehindAHeldLockOutlivesItsPage) {
    AgentModelsHarness h(false);
    ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
    h.answered();
    const std::filesystem::path key_dir = mirn::model_gateway::default_key_dir();
    std::unique_ptr<testing::HeldPreferencesLock> other = hold_key_vault(key_dir);
    const auto removed = h.fixture.activate("agent-models-remove-api-key-anthropic", "click");
    h.fixture.activate("agent-models-api-key-anthropic", "set-value", "sk-typed");
    const auto saved = h.fixture.activate("agent-models-set-api-key-anthropic", "click");
    ASSERT_EQ(saved.state, mirn::ui::host::OutcomeState::Pending);
    h.fixture.turn();

    h.fixture.rebuild_pane();
    h.fixture.turn();
    other.reset();
    ASSERT_TRUE(h.until(
        [&] { return h.state().provider_message == "API key saved in the Mirn vault."; }));
    EXPECT_EQ(h.answer_of(removed).state, mirn::ui::host::OutcomeState::Completed);
    EXPECT_EQ(h.answer_of(saved).state, mirn::ui::host::OutcomeState::Completed);
    EXPECT_TRUE(mirn::model_gateway::secret_configured_in(key_dir, "anthropic").value_or(false));
    h.fixture.turn();
    EXPECT_EQ(texts_after(h.fixture.pane(), "agent-models-remove-api-key-anthropic", 1),
              std::vector<std::string>{"API key saved in the Mirn vault."});
}

// Save details saves the fields as they were typed when pressed, whatever is typed while it
// runs, and says so on the card.
TEST(AgentModelsPane, SaveDetailsSavesTheFieldsAsTypedWhenPressed) {
    AgentModelsHarness h(false);
    ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
    h.answered();
    h.fixture.activate("agent-models-label-anthropic", "set-value", "Mine");
    const auto pressed = h.fixture.activate("agent-models-save-provider-anthropic", "click");
    h.fixture.activate("agent-models-label-anthropic", "set-value", "Later");
    ASSERT_TRUE(
        h.until([&] { return h.state().provider_message == "Provider details saved."; }));
    EXPECT_EQ(h.answer_of(pressed).state, mirn::ui::host::OutcomeState::Completed);
    const auto saved = mirn::agent_provider_config::ProviderConfig::load();
    ASSERT_NE(saved.find("anthropic"), nullptr);
    EXPECT_EQ(saved.find("anthropic")->label, "Mine");
}

// Save key pressed with its field empty while Save details waits on another program's hold of
// the providers' lock is refused at the press, under its button, and the press answered so: the
// refusal owes nothing to the lock, and said only after its wait it would come as the person
// goes on, drawn a moment before another page opens and lost with its page. The details save
// still waits, is carried out once the lock is free though the page was left, and is said by
// its own button on the page opened anew.
TEST(AgentModelsPane, AnEmptyKeyIsRefusedAtThePressNotBehindASaveWaitingOnTheLock) {
    AgentModelsHarness h(false);
    ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
    h.answered();
    auto other = std::make_unique<testing::HeldPreferencesLock>(
        mirn::agent_provider_config::ProviderConfig::default_path());
    ASSERT_TRUE(other->held());
    const std::string details = "agent-models-save-provider-anthropic";
    const std::string key = "agent-models-set-api-key-anthropic";
    const std::string refusal = "API key was not saved: enter an API key";

    const auto saving = h.fixture.activate(details, "click");
    ASSERT_EQ(saving.state, mirn::ui::host::OutcomeState::Pending);
    ASSERT_TRUE(h.until([&] {
        const auto button = node_with_id(h.fixture.pane(), details);
        return button && button->description == std::string(panes::kWaitingNote);
    }));
    const auto refused = h.fixture.activate(key, "click");
    EXPECT_EQ(refused.state, mirn::ui::host::OutcomeState::Failed);
    EXPECT_EQ(refused.message.value_or(""), refusal);
    h.fixture.turn();
    // Under the row of the key's buttons, as any answer of the key's.
    EXPECT_EQ(texts_after(h.fixture.pane(), "agent-models-remove-api-key-anthropic", 1),
              std::vector<std::string>{refusal});
    EXPECT_EQ(std::ranges::count(page_texts(h.fixture.pane()), refusal), 1);
    EXPECT_NE(node_with_id(h.fixture.pane(), key)->description,
              std::string(panes::kWaitingNote));
    EXPECT_EQ(h.fixture.poll(saving).state, mirn::ui::host::OutcomeState::Pending);

    dynamic_cast<panes::Pane&>(h.fixture.pane()).leave();
    h.fixture.rebuild_pane();
    h.fixture.turn();
    other.reset();
    EXPECT_EQ(h.answer_of(saving).state, mirn::ui::host::OutcomeState::Completed);
    ASSERT_TRUE(h.until([&] { return h.shows("Provider details saved."); }));
    EXPECT_EQ(texts_after(h.fixture.pane(), "agent-models-remove-provider-anthropic", 1),
              std::vector<std::string>{"Provider details saved."});
}

// The refusal of an empty key is of the press: another program changing the providers' files
// after it, which drops a notice about the files as they were, leaves it standing.
TEST(AgentModelsPane, AnEmptyKeysRefusalOutlivesAChangeOfTheFilesAfterIt) {
    namespace apc = mirn::agent_provider_config;
    AgentModelsHarness h(false);
    ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
    h.answered();
    const std::string refusal = "API key was not saved: enter an API key";
    h.fixture.activate("agent-models-set-api-key-anthropic", "click");
    ASSERT_TRUE(h.until([&] { return h.shows(refusal); }));

    apc::ProviderConfig config = apc::ProviderConfig::load();
    config.upsert(apc::ProviderProfile::hosted(apc::ProviderProtocol::openai_compatible,
                                               "openai-compatible"));
    ASSERT_TRUE(config.save());
    ASSERT_TRUE(h.until([&] {
        return node_with_id(h.fixture.pane(), "agent-models-set-api-key-openai-compatible")
            .has_value();
    }));
    EXPECT_TRUE(h.shows(refusal));
    EXPECT_EQ(texts_after(h.fixture.pane(), "agent-models-remove-api-key-anthropic", 1),
              std::vector<std::string>{refusal});
}

// A key file that cannot be opened is never taken for one without the key, and a save it
// refuses says why, on the page and in the log.
TEST(AgentModelsPane, AnUnreadableKeyVaultIsToldAndASaveItRefusesSaysWhy) {
    AgentModelsHarness h(false);
    ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
    const std::filesystem::path vault =
        mirn::model_gateway::default_key_dir() / mirn::model_gateway::kKeyFileName;
    std::filesystem::create_directories(vault.parent_path());
    std::ofstream(vault, std::ios::binary) << "MIRNVLT\ngarbage";
    mirn::log::CaptureForTesting log;
    h.answered();

    constexpr std::string_view kWhy =
        "the API key vault cannot be opened: it is damaged or its key is not available";
    // What the vault holds is read on a worker, and said once it answers.
    EXPECT_TRUE(h.until([&] {
        return h.shows(fmt::format("API keys cannot be read or saved: {}.", kWhy));
    }));
    EXPECT_FALSE(h.shows("No API key stored."));

    h.fixture.activate("agent-models-api-key-anthropic", "set-value", "sk-typed");
    h.fixture.activate("agent-models-set-api-key-anthropic", "click");
    EXPECT_TRUE(h.until([&] { return h.shows(fmt::format("API key was not saved: {}", kWhy)); }));
    EXPECT_TRUE(h.pane().buffers()->api_key("anthropic").is_empty());
    EXPECT_TRUE(log.mentions(vault.string()));
    std::ifstream kept(vault, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "MIRNVLT\ngarbage");
    h.fixture.save_frame("agent_models_failed_key_save");
}

// A key kept by a Secret Service that does not answer is neither damaged nor gone: the page says
// the service did not answer, and the key's button still offers to replace the key it holds.
TEST(AgentModelsPane, AKeyWhoseSecretServiceIsSilentIsSaidSoAndStillOffersReplace) {
    ::mirn::account_store::testing::MemoryKeys keys(true);
    AgentModelsHarness h(false);
    ASSERT_NO_FATAL_FAILURE(store_anthropic_provider());
    ASSERT_TRUE(mirn::model_gateway::set_api_key_in(mirn::model_gateway::default_key_dir(),
                                                    "anthropic",
                                                    mirn::secret::SecretString("sk-stored")));
    keys.secret_service->available = false;
    h.answered();

    EXPECT_TRUE(h.until([&] {
        return h.shows("API keys cannot be read or saved: the API key vault cannot be opened: "
                       "the Secret Service did not answer.");
    }));
    EXPECT_TRUE(h.shows("Replace key"));
    EXPECT_FALSE(h.shows("Save key"));
}

// A providers file that does not read is said, with why, never shown as an empty list; Add is
// offered only where it moves the file aside first, and says so. The page opens at once even
// where a FIFO stands, and leaves the file as it was.
TEST(AgentModelsPane, AProvidersFileThatDoesNotReadIsSaidWithWhatAnAddDoes) {
    struct Case {
        const char* name;
        void (*place)(const std::filesystem::path&);
        bool add_offered;  // the file read but did not parse: an Add moves it aside
    };
    const Case cases[] = {
        {"binary",
         [](const std::filesystem::path& p) { write_bytes(p, std::string("\x7f" "ELF\0\x01\xff", 7)); },
         true},
        {"truncated",
         [](const std::filesystem::path& p) { write_bytes(p, R"({"providers":[{"id":"anth)"); },
         true},
        {"wrong-typed",
         [](const std::filesystem::path& p) { write_bytes(p, R"({"providers":"anthropic"})"); },
         true},
        {"a FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); }, false},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentModelsHarness h(false);
        const std::filesystem::path path = mirn::agent_provider_config::ProviderConfig::default_path();
        std::filesystem::create_directories(path.parent_path());
        c.place(path);
        const auto placed = std::filesystem::symlink_status(path).type();
        h.fixture.rebuild_pane();
        h.answered();
        std::string said;
        for (const auto& node : page_nodes(h.fixture.pane())) {
            if (node.label.starts_with("The providers could not be read: " + path.string())) {
                said = node.label;
            }
        }
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.ends_with(c.add_offered
                                     ? "and starts a new list."
                                     : "no provider can be added or changed until it reads again."),
                  true)
            << said;
        EXPECT_EQ(h.shows("Add Anthropic"), c.add_offered);
        EXPECT_EQ(h.shows("Add compatible API"), c.add_offered);
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), placed);
        if (std::string(c.name) == "truncated") h.fixture.save_frame("agent_models_providers_unreadable");
        std::filesystem::remove_all(path);
    }
}

// What the application hands the page (a key an outside change of endpoint removed) shows
// on the providers card.
TEST(AgentModelsPane, ANoticeTheApplicationHandsOverShowsOnTheProvidersCard) {
    ScopedEnv path("PATH", "/nonexistent");
    auto notices = mirn::toolkit::LocalState<std::optional<std::string>>::create(std::nullopt);
    PaneFixture fixture(
        [&](const PaneInputs& in) {
            PaneInputs with_notices = in;
            with_notices.provider_notices = notices;
            return am::make_pane(with_notices);
        },
        Section::AgentModels);
    fixture.settle();
    notices.publish(std::string(mirn::model_gateway::kKeyRemovedNotice));
    fixture.settle();
    bool shown = false;
    for (const auto& node : page_nodes(fixture.pane())) {
        shown = shown || node.label == mirn::model_gateway::kKeyRemovedNotice;
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(notices.get(), std::nullopt);
}

TEST(AgentModelsPane, DroppingThePaneWipesTheKeysAndEndsTheQueuedOperation) {
    AgentModelsHarness h;
    h.answered();
    mirn::secret::SecretBuffer key = h.pane().buffers()->api_key("anthropic");
    key.set("sk-secret");
    h.fake.sleep("start", 2);
    h.fake.set_snapshot(R"({"hardware":{"fit":"good","memory_gib":16,"accelerator":"a","reason":"r"},
        "models":[{"package":{"id":"m","name":"M","description":"d","source":"s","revision":"r",
        "license":"MIT","license_url":"u","download_bytes":1,"installed_bytes":1},
        "phase":{"state":"ready","running":false}}]})");
    // Refresh onto the new snapshot, then start a model and drop the pane while it runs.
    h.hand(model_op::Stop{"phi-3.5"});
    ASSERT_TRUE(h.until([&] { return h.state().snapshot.models.size() == 1; }));
    // Start runs, Remove waits behind it; the command that runs answers for itself.
    h.fixture.hand(actions::AgentModelOperation{model_op::Start{"m"}});
    h.fixture.hand(actions::AgentModelOperation{model_op::Remove{"m"}});
    h.fixture.drop_pane();
    EXPECT_TRUE(key.is_empty());
    EXPECT_EQ(h.fixture.cells().status.get(),
              model_outcome(model_op::Remove{"m"}, false,
                            "Agent Models closed before the local model manager answered"));
}

// The model manager may still accept a staging whose page has closed: its answer, not the
// closing, ends the operation, so no second staging can start meanwhile.
TEST(AgentModelsPane, AStagingStillRunningWhenThePageClosesIsAnsweredByItsCommand) {
    AgentModelsHarness h;
    h.answered();
    h.fake.sleep("stage-accelerator", 1);
    const actions::AgentModelOperation staging = model_op::StageAccelerator{};
    const std::string key = *actions::operation_key(actions::command::kAgentModelOperation, staging);
    EXPECT_EQ(h.fixture.hand(staging), OperationStatus(operation_status::Running{key}));
    h.fixture.drop_pane();
    const auto& cell = h.fixture.cells().staging_status;
    EXPECT_EQ(cell.get(), OperationStatus(operation_status::Running{key}));
    EXPECT_EQ(h.fixture.cells().status.get(), OperationStatus(operation_status::Idle{}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::holds_alternative<operation_status::Running>(cell.get()) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(cell.get(),
              model_outcome(staging, true,
                            "Accelerator setup request accepted by the local model manager"));
}

// A service that answers from memory and counts its snapshots.
class CountingService final : public am::LocalModelService {
  public:
    explicit CountingService(am::LocalModelSnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    std::expected<am::LocalModelSnapshot, std::string> snapshot() const override {
        ++reads;
        return snapshot_;
    }
    am::ServiceResult install(const am::LocalModelPackage&) const override { return {}; }
    am::ServiceResult start(std::string_view) const override { return {}; }
    am::ServiceResult stop(std::string_view) const override { return {}; }
    am::ServiceResult remove(std::string_view) const override { return {}; }
    am::ServiceResult stage_accelerator() const override { return {}; }
    mutable std::atomic<int> reads{0};

  private:
    am::LocalModelSnapshot snapshot_;
};

TEST(AgentModelsPane, ABusyStackIsReadAgainEvery750Milliseconds) {
    am::LocalModelSnapshot queued;
    queued.accelerator_setup = am::AcceleratorSetup{"pack", am::accelerator::Queued{}};
    auto service = std::make_shared<CountingService>(queued);
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    PaneFixture fixture(
        [service, now](const PaneInputs& in) -> mirn::toolkit::WidgetBox {
            auto pane = std::make_unique<am::AgentModelsPane>(
                service, am::ProviderStore::defaults(), [now] { return *now; });
            pane->with_operation_requests(*in.operation_requests);
            pane->with_operation_status(*in.operation_status);
            return pane;
        },
        Section::AgentModels);
    auto& pane = dynamic_cast<am::AgentModelsPane&>(fixture.pane());
    const auto turn_until = [&](int reads) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (service->reads < reads && std::chrono::steady_clock::now() < deadline) {
            fixture.turn();
        }
        // The read's answer reaches the pane at a later turn.
        for (int i = 0; i < 50; ++i) {
            fixture.turn();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    turn_until(1);
    ASSERT_TRUE(pane.state().answered);
    *now += std::chrono::milliseconds(700);
    for (int i = 0; i < 5; ++i) fixture.turn();
    EXPECT_EQ(service->reads, 1);
    *now += std::chrono::milliseconds(50);
    turn_until(2);
    EXPECT_EQ(service->reads, 2);
    *now += std::chrono::milliseconds(750);
    turn_until(3);
    EXPECT_EQ(service->reads, 3);
    EXPECT_TRUE(pane.next_wake_deadline().has_value());
}

TEST(AgentModelsPane, ModelKeysKeepTheirFormAndNeverCollide) {
    EXPECT_EQ(am::local_action_key("phi-3.5", am::ModelAction::stop),
              "agent_models.local.phi_3_5.stop");
    std::vector<am::InstalledLocalModel> models(3);
    models[0].package.id = "phi-3.5";
    models[1].package.id = "phi_3.5";
    models[2].package.id = "qwen";
    const std::vector<std::string> stems = am::model_key_stems(models);
    EXPECT_EQ(stems, (std::vector<std::string>{"phi_3_5", "phi_3_5_1", "qwen"}));
}

TEST(AgentModelsPane, SetUpIsAllowedOnlyForAFitWithoutPendingAccelerator) {
    struct Case {
        am::HardwareFit fit;
        std::optional<am::AcceleratorSetupState> accelerator;
        bool allowed;
    };
    const Case cases[] = {
        {am::HardwareFit::good, std::nullopt, true},
        {am::HardwareFit::unsupported, std::nullopt, false},
        {am::HardwareFit::excellent, am::accelerator::Active{}, true},
        {am::HardwareFit::excellent, am::accelerator::Available{}, false},
        {am::HardwareFit::excellent, am::accelerator::Queued{}, false},
        {am::HardwareFit::excellent, am::accelerator::Staging{}, false},
        {am::HardwareFit::excellent, am::accelerator::RestartRequired{}, false},
        {am::HardwareFit::excellent, am::accelerator::Error{"x"}, false},
    };
    for (const Case& c : cases) {
        am::LocalModelSnapshot snapshot;
        snapshot.hardware.fit = c.fit;
        if (c.accelerator) snapshot.accelerator_setup = am::AcceleratorSetup{"p", *c.accelerator};
        EXPECT_EQ(am::install_allowed(snapshot), c.allowed);
    }
}

TEST(AgentModelsPane, PageWithEveryCard) {
    // Tall enough for every card at once.
    AgentModelsHarness h(true, {1280, 3000});
    std::string text = h.fake.snapshot_text();
    text.replace(text.find(R"({"state": "active"})"), 19, R"({"state": "available"})");
    h.fake.set_snapshot(text);
    mirn::agent_provider_config::ProviderConfig config =
        mirn::agent_provider_config::ProviderConfig::load();
    auto anthropic = mirn::agent_provider_config::ProviderProfile::hosted(
        mirn::agent_provider_config::ProviderProtocol::anthropic, "anthropic");
    anthropic.model = "claude-sonnet";
    config.upsert(anthropic);
    config.upsert(mirn::agent_provider_config::ProviderProfile::hosted(
        mirn::agent_provider_config::ProviderProtocol::openai_compatible, "openai"));
    ASSERT_TRUE(config.save());
    h.answered();
    h.fixture.activate("agent-models-remove-agent_models.local.phi_3_5.remove", "click");
    h.fixture.turn();
    h.fixture.save_frame("agent_models_page_whole");
    EXPECT_TRUE(h.shows("Ready to set up"));
    EXPECT_TRUE(h.shows("Use by default"));
}

// As many models as the model manager tells of and providers as the file holds, on a page far
// longer than the window: only those near the window are built, the keyboard goes through every
// one in turn to the last, and a control of one far down is pressed by its id.
TEST(AgentModelsPane, EveryModelAndProviderIsReachedWhileOnlyThoseInViewAreBuilt) {
    namespace apc = mirn::agent_provider_config;
    constexpr int kCount = 60;
    FakeModelManager fake;
    nlohmann::json snapshot = nlohmann::json::parse(fake.snapshot_text());
    snapshot["models"] = nlohmann::json::array();
    for (int i = 0; i < kCount; ++i) {
        const std::string id = "m" + std::to_string(i);
        snapshot["models"].push_back(
            {{"package",
              {{"id", id}, {"name", "Model " + std::to_string(i)}, {"description", "Small."},
               {"source", "models.mirn.example"}, {"revision", "r1"}, {"license", "MIT"},
               {"license_url", "https://models.mirn.example/licenses/mit"},
               {"download_bytes", 1024}, {"installed_bytes", 2048}}},
             {"phase", {{"state", "ready"}, {"running", false}}}});
    }
    fake.set_snapshot(snapshot.dump());
    ScopedEnv path("PATH", fake.path_value());
    PaneFixture fixture(in_scroll_view([](const PaneInputs& in) { return am::make_pane(in); }),
                        Section::AgentModels);
    apc::ProviderConfig config = apc::ProviderConfig::load();
    for (int i = 0; i < kCount; ++i) {
        config.upsert(apc::ProviderProfile::hosted(apc::ProviderProtocol::openai_compatible,
                                                   "p" + std::to_string(i)));
    }
    ASSERT_TRUE(config.save());
    const auto model_id = [](std::string_view action, int i) {
        return fmt::format("agent-models-{0}-agent_models.local.m{1}.{0}", action, i);
    };
    ASSERT_TRUE(fixture.settles_to(
        [&] {
            const auto& root = fixture.driver().root();
            return node_with_id(root, "agent-models-label-p0") &&
                   node_with_id(root, model_id("start", 0));
        },
        std::chrono::seconds(20)));

    EXPECT_LT(built_with_prefix(fixture, "agent-models-label-"), std::size_t{20});
    EXPECT_LT(built_with_prefix(fixture, "agent-models-start-"), std::size_t{20});

    // Ten controls a provider, two a ready model.
    const std::vector<std::string> through_providers =
        tab_from(fixture, "agent-models-label-p0", 10 * kCount, /*together=*/false);
    const std::vector<std::string> through_models =
        tab_from(fixture, model_id("start", 0), 2 * kCount, /*together=*/false);
    for (int i = 0; i < kCount; ++i) {
        const std::string key = "agent-models-remove-api-key-p" + std::to_string(i);
        EXPECT_NE(std::ranges::find(through_providers, key), through_providers.end()) << key;
        const std::string remove = model_id("remove", i);
        EXPECT_NE(std::ranges::find(through_models, remove), through_models.end()) << remove;
    }

    // Each removal asks first: its way back takes the place of the button pressed.
    for (const auto& [pressed, asked] :
         {std::pair{std::string("agent-models-remove-provider-p30"),
                    std::string("agent-models-keep-provider-p30")},
          std::pair{model_id("remove", 30),
                    std::string("agent-models-keep-agent_models.local.m30.keep")}}) {
        const auto outcome = fixture.activate(pressed, "click");
        EXPECT_NE(outcome.state, mirn::ui::host::OutcomeState::NotHandled) << pressed;
        EXPECT_TRUE(fixture.settles_to([&] {
            return node_with_id(fixture.driver().root(), asked).has_value();
        })) << asked;
    }
}

}  // namespace
}  // namespace settings::testing
