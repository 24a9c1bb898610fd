/*
 * Builds action specs for keyboard-source, account and agent-provider operations. Each goes
 * through the shared operation_action_spec, and a spec that was built then has its contract
 * replaced by one made here. A failed build is returned unchanged, with no contract applied.
 */
#include "resources/operation_specs.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "payloads/operation_commands.hpp"
#include "resources/spec_builders.hpp"

namespace settings::actions {

namespace ma = mirn::actions;

ma::ActionContract provider_contract() {
    // Starts from the shared operation contract with the provider tags and drops its output
    // schema, so provider actions declare no output shape.
    ma::ActionContract contract = operation_contract({"device-local", "agent-provider"});
    contract.output_schema.reset();
    return contract;
}

std::expected<ma::ActionSpec, ma::ActionError> operation_spec(
    std::string id, std::string label, const KeyboardSourceOperation& operation) {
    auto spec = operation_action_spec(std::move(id), std::move(label), ma::OperationKind::Effect,
                                      command::kKeyboardSourceOperation, operation);
    // A build error passes through as is.
    if (!spec) return spec;
    return std::move(*spec).with_contract(operation_contract({"device-local", "input-source"}));
}

std::expected<ma::ActionSpec, ma::ActionError> operation_spec(std::string id, std::string label,
                                                              ma::OperationKind kind,
                                                              const AccountOperation& operation) {
    auto spec = operation_action_spec(std::move(id), std::move(label), kind,
                                      command::kAccountOperation, operation);
    // Returns early both on a build error and for any account operation other than Test, so those
    // specs keep whatever contract operation_action_spec gave them. Only Test gets the
    // network-probe tags.
    if (!spec || !std::holds_alternative<account::Test>(operation)) return spec;
    return std::move(*spec).with_contract(
        operation_contract({"device-local", "accounts", "network-probe"}));
}

std::expected<ma::ActionSpec, ma::ActionError> operation_spec(
    std::string id, std::string label, const AgentProviderOperation& operation) {
    auto spec = operation_action_spec(std::move(id), std::move(label), ma::OperationKind::Effect,
                                      command::kAgentProviderOperation, operation);
    // As for keyboard sources, only a spec that was built gets the provider contract.
    if (!spec) return spec;
    return std::move(*spec).with_contract(provider_contract());
}

}  // namespace settings::actions
