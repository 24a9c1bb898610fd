// The local models the Agent Models catalogue lists follow what the page shows: once the model
// manager stops answering, the page tells it is unavailable, so the catalogue offers no local
// model either, until the model manager answers again.

#include "panes/agent_models/snapshot_listing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "agent_provider_config/provider_config.hpp"
#include "panes/agent_models/agent_models_catalogue.hpp"
#include "support/accounts_testing.hpp"
#include "support/fake_model_manager.hpp"
#include "support/private_home.hpp"

namespace settings::panes::agent_models {
namespace {

namespace apc = mirn::agent_provider_config;
using namespace std::chrono_literals;
using settings::testing::FakeModelManager;
using settings::testing::ScopedEnv;

class SnapshotListing : public ::testing::Test {
  protected:
    void SetUp() override { snapshot_listing().reset(read_known_snapshot); }
    void TearDown() override { snapshot_listing().reset(read_known_snapshot); }

    // Loads the snapshot anew, however fresh the last answer is, and waits until it is kept (a
    // failed reading is kept too, as none).
    static bool reload() {
        const std::uint64_t before = snapshot_listing().version();
        snapshot_listing().refresh();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (snapshot_listing().version() == before) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // The ids of the section's items as the catalogue lists them now.
    std::vector<std::string> listed_items() const {
        const mirn::actions::Resource section = agent_models_resource(config, latest_snapshot());
        std::vector<std::string> ids;
        for (const auto& item : section.children()) {
            ids.push_back(item.id());
        }
        return ids;
    }

    FakeModelManager fake;
    ScopedEnv path{"PATH", fake.path_value()};
    ::mirn::account_store::testing::TempDir temp;
    apc::ProviderConfig config = apc::ProviderConfig::load_from(temp.path() / "p.json");
};

const std::vector<std::string> kLocalItems = {"settings.agent-model-recommendation:qwen3-8b",
                                              "settings.agent-model:phi-3.5",
                                              "settings.agent-model:llama-guard"};

TEST_F(SnapshotListing, AFailedReadingTakesTheLocalModelsAwayUntilTheModelManagerAnswers) {
    EXPECT_TRUE(listed_items().empty()) << "nothing local before the first answer";
    ASSERT_TRUE(reload());
    ASSERT_EQ(listed_items(), kLocalItems);

    fake.fail("snapshot", 1);
    ASSERT_TRUE(reload());
    EXPECT_TRUE(listed_items().empty()) << "a failed reading leaves no model from before";

    fake.heal("snapshot");
    ASSERT_TRUE(reload());
    EXPECT_EQ(listed_items(), kLocalItems);

    // The page's worker read the failure first: the catalogue follows the page.
    snapshot_listing().remember(known_snapshot(std::unexpected("model service is unavailable")),
                                snapshot_listing().source_version());
    EXPECT_TRUE(listed_items().empty());
}

}  // namespace
}  // namespace settings::panes::agent_models
