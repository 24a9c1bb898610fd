/*
 * Fills the Agent Models section's action resource. Top-level actions add providers and, when the
 * local-model snapshot allows, set up accelerator support. Each non-local provider, the
 * recommended model package and each installed model becomes a child resource whose actions follow
 * its current state. Every action is built from a provider or model operation.
 * agent_provider_action_binding then finds an action either on the resource itself or on one
 * provider's child.
 */
#include "panes/agent_models/agent_models_catalogue.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "panes/agent_models/snapshot_listing.hpp"
#include "payloads/operation_commands.hpp"
#include "resources/operation_specs.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::agent_models {
namespace {

namespace ma = mirn::actions;
namespace apc = mirn::agent_provider_config;
namespace model_op = actions::agent_model;
namespace provider_op = actions::agent_provider;
using actions::AgentModelOperation;
using actions::AgentProviderOperation;

// Model actions are built under the model operation command and carry tags; the live-model tags
// below are shared by start, stop and retry.
auto model_action(std::string_view id, std::string_view label,
                  const AgentModelOperation& operation, std::vector<std::string> tags) {
    return actions::operation_spec(std::string(id), std::string(label),
                                   actions::command::kAgentModelOperation, operation,
                                   std::move(tags));
}

std::vector<std::string> live_model_tags() { return {"device-local", "agent-models", "live-model"}; }

// Provider actions are built from the operation alone and carry no tags.
auto provider_action(std::string_view id, std::string_view label,
                     const AgentProviderOperation& operation) {
    return actions::operation_spec(std::string(id), std::string(label), operation);
}

// Unlike the fixed actions, this one takes parameters, which the closure reads when the action
// runs. A missing label or endpoint is sent as empty text, while the optional model is passed
// through as given.
std::expected<ma::ActionSpec, ma::ActionError> set_details_action(const std::string& provider_id) {
    auto closure = [provider_id](const ma::ActionArgs& args) {
        const AgentProviderOperation operation = provider_op::SetDetails{
            provider_id, args.text("label").value_or(""), args.text("endpoint").value_or(""),
            args.text("model")};
        auto encoded =
            actions::encode_fixed_operation(operation, actions::command::kAgentProviderOperation);
        if (encoded) return encoded;
        return std::expected<ma::EncodedAction, ma::ActionError>(
            ma::EncodedAction{std::string(actions::command::kAgentProviderOperation), ""});
    };
    return actions::param_action_spec(
               "set-details", "Update provider details", "Provider name",
               ma::OperationKind::Effect, std::string(actions::command::kAgentProviderOperation),
               {ma::ActionParam::choice("label", "Provider name"),
                ma::ActionParam::choice("endpoint", "HTTPS API endpoint"),
                ma::ActionParam::choice("model", "Default model id").optional()},
               closure)
        .with_contract(actions::provider_contract());
}

ma::Resource provider_item(const apc::ProviderProfile& profile) {
    using apc::ProviderProtocol;
    // The protocol action always offers the protocol the provider is not using: an Anthropic
    // provider is offered the compatible protocol, and any other provider the Anthropic one.
    const ProviderProtocol other = profile.protocol == ProviderProtocol::anthropic
                                       ? ProviderProtocol::openai_compatible
                                       : ProviderProtocol::anthropic;
    const std::string other_id(apc::protocol_id(other));
    ma::Resource item(std::string(kProviderItemPrefix) + profile.id,
                      std::string(kProviderItemKind), std::string(profile.display_label()));
    item = std::move(item).with_action(provider_action(
        "set-protocol", "Use " + other_id + " protocol",
        provider_op::SetProtocol{profile.id, other_id}));
    // A single action flips the enabled state, and its id and label follow the current state: an
    // enabled provider gets "disable".
    item = std::move(item).with_action(
        provider_action(profile.enabled ? "disable" : "enable",
                        profile.enabled ? "Disable provider" : "Enable provider",
                        provider_op::SetEnabled{profile.id, !profile.enabled}));
    // The remove action is added, marked destructive, only when its spec was built.
    if (auto remove = provider_action("remove", "Remove provider", provider_op::Remove{profile.id})) {
        item = std::move(item).with_action(std::move(*remove).destructive());
    }
    item = std::move(item).with_action(set_details_action(profile.id));
    // Making a provider the default is offered only when its profile names a model.
    if (profile.model) {
        item = std::move(item).with_action(
            provider_action("set-default", "Use by default", provider_op::SetDefault{profile.id}));
    }
    return item;
}

ma::Resource recommendation_item(const LocalModelPackage& package, bool installable) {
    ma::Resource item(std::string(kRecommendationItemPrefix) + package.id,
                      std::string(kRecommendationItemKind), package.name);
    // Without install permission the recommendation is still listed, but with no action.
    if (!installable) return item;
    return std::move(item).with_action(
        model_action("install", "Accept license and install on this device",
                     model_op::Install{package.id, package.revision},
                     {"device-local", "agent-models", "signed-package"}));
}

ma::Resource model_item(const InstalledLocalModel& model) {
    const LocalModelPackage& package = model.package;
    ma::Resource item(std::string(kModelItemPrefix) + package.id, std::string(kModelItemKind),
                      package.name);
    // A busy model offers no actions, not even removal.
    if (is_busy(model.phase)) return item;
    // A ready model offers stop or start depending on whether it is running. Any other phase that
    // is not busy offers a retry of the installation at the package's revision.
    if (const auto* ready = std::get_if<phase::Ready>(&model.phase)) {
        item = ready->running ? std::move(item).with_action(model_action(
                                    "stop", "Stop local model", model_op::Stop{package.id},
                                    live_model_tags()))
                              : std::move(item).with_action(model_action(
                                    "start", "Start local model", model_op::Start{package.id},
                                    live_model_tags()));
    } else {
        item = std::move(item).with_action(
            model_action("retry", "Retry model installation",
                         model_op::Retry{package.id, package.revision}, live_model_tags()));
    }
    // Removal is offered in every phase that is not busy, marked destructive, and only when its
    // spec was built.
    if (auto remove = model_action("remove", "Remove local model", model_op::Remove{package.id},
                                   {"device-local", "agent-models", "live-model", "destructive"})) {
        item = std::move(item).with_action(std::move(*remove).destructive());
    }
    return item;
}

}  // namespace

void add_agent_models_catalogue(ma::Resource& resource, const apc::ProviderConfig& config,
                                const std::optional<LocalModelSnapshot>& snapshot) {
    ma::Resource built =
        std::move(resource)
            .with_action(provider_action("add-anthropic", "Add Anthropic provider",
                                         provider_op::Add{"anthropic"}))
            .with_action(provider_action("add-openai-compatible", "Add compatible API provider",
                                         provider_op::Add{"openai-compatible"}));
    // Accelerator setup is offered only when its status is Available or Error; any other status,
    // or no setup state in the snapshot, adds nothing.
    if (snapshot && snapshot->accelerator_setup) {
        const AcceleratorSetupState& state = snapshot->accelerator_setup->status;
        if (std::holds_alternative<accelerator::Available>(state) ||
            std::holds_alternative<accelerator::Error>(state)) {
            built = std::move(built).with_action(
                model_action("stage-accelerator", "Set up accelerator support",
                             model_op::StageAccelerator{},
                             {"device-local", "agent-models", "live-accelerator"}));
        }
    }
    // Local providers are skipped and not counted. The count is tested before it rises, so at most
    // kMaxItems providers become children and the next one stops the loop.
    std::size_t providers = 0;
    for (const apc::ProviderProfile& profile : config.providers()) {
        if (profile.kind == apc::ProviderKind::local) continue;
        if (providers++ == kMaxItems) break;
        built = std::move(built).with_child(provider_item(profile));
    }
    if (snapshot) {
        if (snapshot->recommendation) {
            built = std::move(built).with_child(
                recommendation_item(*snapshot->recommendation, install_allowed(*snapshot)));
        }
        const auto& models = snapshot->models;
        // Installed models are capped as well: only the first kMaxItems of the snapshot's list are
        // added.
        for (const InstalledLocalModel& model :
             std::span(models).first(std::min(models.size(), kMaxItems))) {
            built = std::move(built).with_child(model_item(model));
        }
    }
    // The resource was moved into `built` above, so the result is written back to the caller's
    // resource here.
    resource = std::move(built);
}

ma::Resource agent_models_resource(const apc::ProviderConfig& config,
                                   const std::optional<LocalModelSnapshot>& snapshot) {
    ma::Resource resource = actions::section_open_resource(Section::AgentModels);
    add_agent_models_catalogue(resource, config, snapshot);
    return resource;
}

void agent_models_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    // Loads the provider config and the latest snapshot afresh on every call.
    add_agent_models_catalogue(resource, apc::ProviderConfig::load(), latest_snapshot());
}

std::optional<ma::ActionBinding<ma::Unit>> agent_provider_action_binding(
    const ma::Resource& resource, const std::optional<std::string_view>& provider_id,
    std::string_view action_id) {
    // With no provider id, the action is sought on the section resource itself. Otherwise it is
    // sought only on the child whose id is the provider prefix plus that id, and an unknown
    // provider gives none.
    if (!provider_id) return ma::ActionBinding<ma::Unit>::unit_for(resource, action_id);
    const std::string child_id = std::string(kProviderItemPrefix) + std::string(*provider_id);
    for (const ma::Resource& child : resource.children()) {
        if (child.id() == child_id) return ma::ActionBinding<ma::Unit>::unit_for(child, action_id);
    }
    return std::nullopt;
}

}  // namespace settings::panes::agent_models
