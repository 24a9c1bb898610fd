// The Agent Models section of the real program on a private bus, with the fake model manager
// first on PATH: its catalogue, the local provider that follows the running model, provider
// operations and model operations, and the page a person uses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../support/fake_model_manager.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using testing::ids_of;

using nlohmann::json;
using testing::kEffect;

// The section's resource: tests open it, run its Add actions and read its actions and children
// from it, either through run or by a direct Resource call.
constexpr const char* kAgentModelsSection = "settings.section:agent_models";
// Started with a JSON payload keyed by the model operation, such as Start or Stop with the model's
// id.
constexpr const char* kModelCommand = "settings.agent-model-operation";
// Started with a JSON payload keyed by the provider operation, such as SetDetails with id, label,
// endpoint and model.
constexpr const char* kProviderCommand = "settings.agent-provider-operation";

// Scans the resource's "children" array in order and returns a pointer to the first whose "id"
// matches, or nullptr when none does or the array is empty; the pointer points into resource, so
// it is good only while that json lives.
const json* child(const json& resource, const std::string& id) {
    for (const json& c : resource["children"]) {
        if (c["id"] == id) return &c;
    }
    return nullptr;
}

// Each test calls launch first; the helpers below then wait by polling rather than by fixed
// sleeps, each giving up after 10 seconds.
class AgentModelsEndToEnd : public ::testing::Test {
  protected:
    // PATH decides whether the program finds the fake model manager; without it only the system
    // directories are searched. A failed launch stops only this helper, as a fatal gtest assertion
    // returns from the function it is in.
    void launch(bool with_manager = true) {
        const std::string path = with_manager ? fake_.path_value() : "/usr/bin:/bin";
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20), {"PATH=" + path})) << app_.error();
    }

    // Every helper that starts something passes its first answer through here, so tests read a
    // final state with its output or message rather than a pending one.
    json finished(json outcome) { return testing::finished(app_, std::move(outcome)); }
    // Args default to an empty JSON object, which is what the section's actions take.
    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        return finished(testing::invoke(app_, resource, action, args));
    }
    json start(const char* command, const std::string& payload) {
        return finished(testing::start_operation(app_, command, kEffect, payload));
    }
    // The section's resource once the model manager's answer is part of it.
    json section_with_models() {
        // Re-reads the section every 20 ms, so at most about 500 reads in 10 seconds, until
        // phi-3.5 is among its children. The do-while reads at least once. On timeout the last
        // section read is still returned, so the caller's assertions print what was there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        json section;
        do {
            section = json::parse(app_.call("Resource", kAgentModelsSection));
            if (child(section, "settings.agent-model:phi-3.5") != nullptr) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return section;
    }
    // Read from disk on each call, so a test that loops on it sees each write the program makes.
    json providers() {
        return testing::json_file(app_.home() / "config" / "mirn" / "agent-providers.json");
    }
    bool shows(const std::string& label) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The label is checked before the deadline, so one already shown returns true without any
        // wait.
        while (!testing::shows_label(testing::accessibility(app_), label)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // The same 10 ms poll as shows, for any condition.
    bool until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Declared before app_, so the fake is built before launch reads its path and is destroyed
    // only after the program has gone.
    testing::FakeModelManager fake_;
    testing::RunningApp app_;
};

// The catalogue as the fake manager reports it: a recommendation that can only be installed, a
// running model that can be stopped or removed, and a failed one that can be retried or removed.
TEST_F(AgentModelsEndToEnd, TheSectionListsProvidersTheRecommendationAndTheModels) {
    launch();
    const json section = section_with_models();
    ASSERT_TRUE(section.is_object()) << section;
    // The accelerator stack is active: nothing to set up.
    EXPECT_EQ(ids_of(section["actions"]),
              (std::vector<std::string>{"open", "add-anthropic", "add-openai-compatible"}));
    // Indexes 1 and 2 rely on the action order checked just above.
    EXPECT_EQ(section["actions"][1]["label"], "Add Anthropic provider");
    EXPECT_EQ(section["actions"][2]["label"], "Add compatible API provider");
    const json* recommendation = child(section, "settings.agent-model-recommendation:qwen3-8b");
    ASSERT_NE(recommendation, nullptr) << section;
    EXPECT_EQ(ids_of((*recommendation)["actions"]), std::vector<std::string>{"install"});
    EXPECT_EQ(ids_of((*child(section, "settings.agent-model:phi-3.5"))["actions"]),
              (std::vector<std::string>{"stop", "remove"}));
    EXPECT_EQ(ids_of((*child(section, "settings.agent-model:llama-guard"))["actions"]),
              (std::vector<std::string>{"retry", "remove"}));
}

// The local provider is written for the model the manager says is running, phi-3.5 at a loopback
// endpoint. It has no item of its own, while a hosted provider added afterwards gets one with its
// four actions.
TEST_F(AgentModelsEndToEnd, OpeningTheSectionAddsTheLocalProviderWhichGetsNoItem) {
    launch();
    ASSERT_EQ(run(kAgentModelsSection, "open")["state"], "completed");
    ASSERT_TRUE(shows("Signed hardware match"));
    // Exactly one provider: the local one and nothing else is written when the section opens.
    ASSERT_TRUE(until([&] { return providers()["providers"].size() == 1; })) << providers();
    const json local = providers()["providers"][0];
    EXPECT_EQ(local["kind"], "local");
    EXPECT_EQ(local["endpoint"], "http://127.0.0.1:8011/v1");
    EXPECT_EQ(local["model"], "phi-3.5");
    EXPECT_EQ(local["enabled"], true);
    const json section = section_with_models();
    // The id is read from the file, so the check holds whatever id the program gives the local
    // provider.
    EXPECT_EQ(child(section, "settings.agent-provider:" + local["id"].get<std::string>()), nullptr);

    ASSERT_EQ(run(kAgentModelsSection, "add-anthropic")["state"], "completed");
    // Read once with no polling: run waited for the Add to finish, so the item is already there.
    const json added = json::parse(app_.call("Resource", kAgentModelsSection));
    const json* item = child(added, "settings.agent-provider:anthropic");
    ASSERT_NE(item, nullptr) << added;
    EXPECT_EQ(ids_of((*item)["actions"]),
              (std::vector<std::string>{"set-protocol", "disable", "remove", "set-details"}));
    EXPECT_EQ((*item)["actions"][0]["label"], "Use openai-compatible protocol");
    // The page follows the new provider without a change of section.
    EXPECT_TRUE(shows("API key (stored in Mirn vault)") || shows("No API key stored."));
}

TEST_F(AgentModelsEndToEnd, InstallingAndRetryingGoThroughTheModelManager) {
    launch();
    section_with_models();
    // The manager is asked with revision r2 and license acceptance. The exact argument vector is
    // searched for among every run, so other runs before or after it do not matter.
    const json installed = run("settings.agent-model-recommendation:qwen3-8b", "install");
    EXPECT_EQ(installed["state"], "completed") << installed;
    EXPECT_EQ(installed["output"], "Model installation request accepted by the local model manager");
    const auto runs = fake_.runs();
    const std::vector<std::string> expected = {"install",  "--model", "qwen3-8b", "--revision",
                                               "r2", "--accept-license"};
    EXPECT_NE(std::ranges::find(runs, expected), runs.end());

    // With the fake refusing install, retry fails with the refusal in its message, and the page
    // shows the same words.
    fake_.fail("install", 1);
    const json retried = run("settings.agent-model:llama-guard", "retry");
    EXPECT_EQ(retried["state"], "failed") << retried;
    EXPECT_EQ(retried["message"], "Retry install failed: model service refused the installation");
    EXPECT_TRUE(shows("Retry install failed: model service refused the installation"));
}

TEST_F(AgentModelsEndToEnd, ARequestForAnUnknownModelFailsAndTheNextOneRuns) {
    launch();
    section_with_models();
    // An id the manager does not know fails with a request to refresh. The stop that follows still
    // completes, so the failure blocks nothing after it.
    const json ghost = start(kModelCommand, R"({"Start":{"id":"ghost"}})");
    EXPECT_EQ(ghost["state"], "failed") << ghost;
    EXPECT_EQ(ghost["message"], "local model is no longer available; refresh and try again");
    const json stop = start(kModelCommand, R"({"Stop":{"id":"phi-3.5"}})");
    EXPECT_EQ(stop["state"], "completed") << stop;
    EXPECT_EQ(stop["output"], "Stop request accepted by the local model manager");
}

TEST_F(AgentModelsEndToEnd, AKeyIsNeverMovedToPlainHttpElsewhere) {
    launch();
    ASSERT_EQ(run(kAgentModelsSection, "open")["state"], "completed");
    ASSERT_EQ(run(kAgentModelsSection, "add-anthropic")["state"], "completed");
    // The model manager's first answer replaces the page's notice: it comes before the save.
    ASSERT_TRUE(shows("Signed hardware match"));
    // The key is typed and saved as a person does.
    ASSERT_TRUE(shows("Remove key"));
    // set-value is not passed through finished: its first answer is already completed.
    json typed = testing::activate(app_, "agent-models-api-key-anthropic", "set-value", "sk-test");
    ASSERT_EQ(typed["state"], "completed") << typed;
    json saved = finished(testing::activate(app_, "agent-models-set-api-key-anthropic", "click", ""));
    ASSERT_EQ(saved["state"], "completed") << saved;
    ASSERT_TRUE(shows("API key saved in the Mirn vault."));
    ASSERT_TRUE(shows("API key is stored in the Mirn vault."));

    const json before = providers();
    // A plain http endpoint at a non-loopback address, for the provider that now holds a key.
    const json moved = start(kProviderCommand,
                             R"({"SetDetails":{"id":"anthropic","label":"Anthropic",)"
                             R"("endpoint":"http://10.1.2.3/v1","model":null}})");
    EXPECT_EQ(moved["state"], "failed") << moved;
    EXPECT_EQ(moved["message"],
              "Provider details were not saved: an API key is only sent over https, or over http "
              "to a loopback address");
    // The whole providers file compares equal to the copy taken before, so the refusal wrote
    // nothing.
    EXPECT_EQ(providers(), before);
}

// With no manager the section has its three actions and no children: the local provider and the
// model items come only from the manager.
TEST_F(AgentModelsEndToEnd, WithoutTheModelManagerOnlyTheProvidersShow) {
    launch(false);
    ASSERT_EQ(run(kAgentModelsSection, "open")["state"], "completed");
    EXPECT_TRUE(shows("Install or start mirn-model-manager to inspect hardware, install models, "
                      "or manage local model lifecycle. Existing hosted providers remain "
                      "available above."));
    EXPECT_TRUE(shows("Hosted and compatible endpoints are personal to this device. Credentials "
                      "remain references in the system vault."));
    const json section = json::parse(app_.call("Resource", kAgentModelsSection));
    EXPECT_EQ(ids_of(section["actions"]),
              (std::vector<std::string>{"open", "add-anthropic", "add-openai-compatible"}));
    EXPECT_TRUE(section["children"].empty());
}

// The usual case: no model manager. A key the vault refuses is told on the providers card.
TEST_F(AgentModelsEndToEnd, WithoutTheModelManagerAFailedKeySaveIsShown) {
    launch(false);
    ASSERT_EQ(run(kAgentModelsSection, "open")["state"], "completed");
    ASSERT_EQ(run(kAgentModelsSection, "add-anthropic")["state"], "completed");
    ASSERT_TRUE(shows("No API key stored."));
    const std::filesystem::path vault =
        app_.home() / "config" / "mirn" / "model-gateway" / "api-keys.enc";
    // The directories are made first, so the damaged vault exists before the program first reads
    // it.
    std::filesystem::create_directories(vault.parent_path());
    std::ofstream(vault, std::ios::binary) << "MIRNVLT\ngarbage";
    // The same reason appears in the page's notice, the operation's message and the card. Changing
    // the program's wording means changing it here once.
    const std::string why =
        "the API key vault cannot be opened: it is damaged or its key is not available";
    ASSERT_TRUE(shows("API keys cannot be read or saved: " + why + "."));

    ASSERT_EQ(
        testing::activate(app_, "agent-models-api-key-anthropic", "set-value", "sk-test")["state"],
        "completed");
    // The press is answered by its save, which was refused: the card says why.
    const json saved =
        finished(testing::activate(app_, "agent-models-set-api-key-anthropic", "click", ""));
    EXPECT_EQ(saved["state"], "failed") << saved;
    EXPECT_EQ(saved["message"], "API key was not saved: " + why) << saved;
    EXPECT_TRUE(shows("API key was not saved: " + why));
    EXPECT_TRUE(testing::save_frame(app_, "agent_models_failed_key_save_without_manager"));
}

// Another program holds the providers' lock: a press of the page's Add answers pending at once,
// the window goes on answering, and the provider lands once the lock is let go.
TEST_F(AgentModelsEndToEnd, AProviderChangeUnderAnotherProgramsLockLeavesTheWindowAnswering) {
    // Runs without the manager, so only the provider change has to wait on the lock.
    launch(false);
    ASSERT_EQ(run(kAgentModelsSection, "open")["state"], "completed");
    ASSERT_TRUE(shows("Add compatible API"));
    const std::filesystem::path lock =
        app_.home() / "config" / "mirn" / "agent-providers.json.lock";
    std::filesystem::create_directories(lock.parent_path());
    // The test takes the lock itself with an exclusive flock. O_CREAT makes the file if the
    // program has not, and O_CLOEXEC keeps the descriptor out of any child program.
    const int other = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    const json pressed = testing::activate(app_, "agent-models-add-anthropic", "click", "");
    // The click answers pending at once instead of blocking on the lock. Meanwhile Resource and
    // Poll both still answer, showing no new provider and the invocation still pending.
    EXPECT_EQ(pressed["state"], "pending") << pressed;
    const json section = json::parse(app_.call("Resource", kAgentModelsSection));
    EXPECT_EQ(ids_of(section["actions"]),
              (std::vector<std::string>{"open", "add-anthropic", "add-openai-compatible"}));
    EXPECT_TRUE(section["children"].empty()) << section;
    const json waiting = json::parse(app_.call("Poll", pressed["invocation"].get<std::string>()));
    EXPECT_EQ(waiting["state"], "pending") << waiting;

    ::close(other);
    // After the descriptor is closed, which releases the flock, finished waits for the pending
    // Add. It completes with empty output and writes only the Anthropic provider.
    const json done = finished(pressed);
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "");
    ASSERT_EQ(providers()["providers"].size(), 1U) << providers();
    EXPECT_EQ(providers()["providers"][0]["id"], "anthropic");
    EXPECT_TRUE(shows("No API key stored."));
}

// Brings the page to a full state before saving the frame: both kinds of hosted provider, and
// local setup opened as far as the license step.
TEST_F(AgentModelsEndToEnd, PageFrame) {
    launch();
    ASSERT_EQ(run(kAgentModelsSection, "open")["state"], "completed");
    ASSERT_EQ(run(kAgentModelsSection, "add-anthropic")["state"], "completed");
    ASSERT_EQ(run(kAgentModelsSection, "add-openai-compatible")["state"], "completed");
    ASSERT_TRUE(shows("Set up on this device"));
    ASSERT_EQ(testing::activate(app_, "agent-models-setup-local", "click", "")["state"], "completed");
    ASSERT_TRUE(shows("Accept license & download"));
    EXPECT_TRUE(testing::save_frame(app_, "agent_models_end_to_end"));
}

}  // namespace
}  // namespace settings
