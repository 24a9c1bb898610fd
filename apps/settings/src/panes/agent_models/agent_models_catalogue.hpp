#pragma once

// What the Agent Models section offers to automation: adding providers, one item per
// configured provider, and, when the model manager answered, accelerator setup, the
// recommended release and one item per installed model. No widgets here.

#include <cstddef>
#include <optional>
#include <string_view>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "agent_provider_config/provider_config.hpp"
#include "panes/agent_models/local_model_records.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::agent_models {

inline constexpr std::string_view kProviderItemPrefix = "settings.agent-provider:";
inline constexpr std::string_view kProviderItemKind = "settings.agent-provider";
inline constexpr std::string_view kRecommendationItemPrefix =
    "settings.agent-model-recommendation:";
inline constexpr std::string_view kRecommendationItemKind = "settings.agent-model-package";
inline constexpr std::string_view kModelItemPrefix = "settings.agent-model:";
inline constexpr std::string_view kModelItemKind = "settings.agent-model";
inline constexpr std::size_t kMaxItems = 256;

// Adds the section's actions and items; `snapshot` none leaves the local part out.
void add_agent_models_catalogue(mirn::actions::Resource& resource,
                                const mirn::agent_provider_config::ProviderConfig& config,
                                const std::optional<LocalModelSnapshot>& snapshot);

// The section's whole resource for the configuration and snapshot.
mirn::actions::Resource agent_models_resource(
    const mirn::agent_provider_config::ProviderConfig& config,
    const std::optional<LocalModelSnapshot>& snapshot);

// The pane table's catalogue: the stored configuration and the latest answered snapshot.
void agent_models_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs&);

// The action of the section itself, or of the provider's item; none when it is not offered.
std::optional<mirn::actions::ActionBinding<mirn::actions::Unit>> agent_provider_action_binding(
    const mirn::actions::Resource& resource, const std::optional<std::string_view>& provider_id,
    std::string_view action_id);

}  // namespace settings::panes::agent_models
