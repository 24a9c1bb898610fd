// What the Agent Models section offers to automation for a configuration and a snapshot.

#include <gtest/gtest.h>

#include "agent_provider_config/provider_config.hpp"
#include "panes/agent_models/agent_models_catalogue.hpp"
#include "support/accounts_testing.hpp"

namespace settings::panes::agent_models {
namespace {

namespace apc = mirn::agent_provider_config;
namespace ma = mirn::actions;

// Checks the resource tree that agent_models_resource builds from a provider configuration and an
// optional local model snapshot: which actions the section offers, which child items appear with
// which actions in which order, and what agent_provider_action_binding finds. Two helpers flatten
// a resource's action ids and look up a child by id. Each test builds a configuration in its own
// temporary directory, calls the builder and inspects the result. The snapshot test changes one
// snapshot and rebuilds it to see the actions follow its state.
std::vector<std::string> action_ids(const ma::Resource& resource) {
    std::vector<std::string> ids;
    for (const auto& action : resource.actions()) ids.push_back(action.id());
    return ids;
}

// Returns the first child whose id matches, or nullptr when none does; the tests dereference the
// result directly, so every id they pass must exist in the tree.
const ma::Resource* child(const ma::Resource& resource, std::string_view id) {
    for (const auto& c : resource.children()) {
        if (c.id() == id) return &c;
    }
    return nullptr;
}

InstalledLocalModel model(std::string id, LocalModelPhase phase) {
    InstalledLocalModel made;
    made.package.id = std::move(id);
    // The name copies package.id rather than the parameter, because id was already moved out on
    // the line before.
    made.package.name = made.package.id;
    made.package.revision = "r";
    made.phase = std::move(phase);
    return made;
}

class Catalogue : public ::testing::Test {
  protected:
    ::mirn::account_store::testing::TempDir temp;
    // temp is declared before config, so it is constructed first and its path exists when this
    // initializer runs.
    apc::ProviderConfig config = apc::ProviderConfig::load_from(temp.path() / "p.json");
};

TEST_F(Catalogue, ProvidersCarryTheirActionsAndTheLocalOneNone) {
    config.upsert(apc::ProviderProfile::hosted(apc::ProviderProtocol::anthropic, "anthropic"));
    auto local = apc::ProviderProfile::local_vllm();
    config.upsert(local);
    const ma::Resource resource = agent_models_resource(config, std::nullopt);
    EXPECT_EQ(action_ids(resource),
              (std::vector<std::string>{"open", "add-anthropic", "add-openai-compatible"}));
    // Two providers were stored, yet only the hosted one becomes a child item; the local_vllm
    // profile gets no item, which is why its remove binding below is not found.
    ASSERT_EQ(resource.children().size(), 1u);
    const ma::Resource& item = resource.children()[0];
    EXPECT_EQ(item.id(), "settings.agent-provider:anthropic");
    EXPECT_EQ(action_ids(item),
              (std::vector<std::string>{"set-protocol", "disable", "remove", "set-details"}));
    // The protocol switch is labelled with the protocol it would change to, here openai-compatible
    // for an anthropic provider.
    EXPECT_EQ(item.actions()[0].label(), "Use openai-compatible protocol");
    EXPECT_TRUE(agent_provider_action_binding(resource, std::string_view("anthropic"), "remove"));
    EXPECT_FALSE(agent_provider_action_binding(resource, std::string_view("local-vllm"), "remove"));
    // With no provider id, the binding is looked up among the section's own actions.
    EXPECT_TRUE(agent_provider_action_binding(resource, std::nullopt, "add-anthropic"));
}

TEST_F(Catalogue, LocalItemsFollowTheSnapshot) {
    LocalModelSnapshot snapshot;
    snapshot.hardware.fit = HardwareFit::good;
    snapshot.recommendation = LocalModelPackage{.id = "rec", .name = "Rec", .revision = "r1"};
    snapshot.models = {model("dl", phase::Downloading{1, 2}),
                       model("run", phase::Ready{true, std::nullopt}),
                       model("idle", phase::Ready{false, std::nullopt}),
                       model("bad", phase::Error{"x"})};
    snapshot.accelerator_setup = AcceleratorSetup{"p", accelerator::Active{}};
    ma::Resource resource = agent_models_resource(config, snapshot);
    EXPECT_EQ(action_ids(resource).size(), 3u);  // no stage-accelerator while active
    EXPECT_EQ(action_ids(*child(resource, "settings.agent-model-recommendation:rec")),
              std::vector<std::string>{"install"});
    EXPECT_TRUE(action_ids(*child(resource, "settings.agent-model:dl")).empty());
    EXPECT_EQ(action_ids(*child(resource, "settings.agent-model:run")),
              (std::vector<std::string>{"stop", "remove"}));
    EXPECT_EQ(action_ids(*child(resource, "settings.agent-model:idle")),
              (std::vector<std::string>{"start", "remove"}));
    EXPECT_EQ(action_ids(*child(resource, "settings.agent-model:bad")),
              (std::vector<std::string>{"retry", "remove"}));

    snapshot.accelerator_setup->status = accelerator::Queued{};
    resource = agent_models_resource(config, snapshot);
    EXPECT_EQ(action_ids(resource).size(), 3u);
    // While the accelerator setup is queued, the recommendation offers no install action, and the
    // section keeps its three actions.
    EXPECT_TRUE(action_ids(*child(resource, "settings.agent-model-recommendation:rec")).empty());

    snapshot.accelerator_setup->status = accelerator::Error{"x"};
    resource = agent_models_resource(config, snapshot);
    // An accelerator setup in error brings stage-accelerator back as the last section action.
    EXPECT_EQ(action_ids(resource).back(), "stage-accelerator");
}

}  // namespace
}  // namespace settings::panes::agent_models
