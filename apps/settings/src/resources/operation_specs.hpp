#pragma once

// The operation commands whose actions carry a contract of their own making: keyboard sources
// (always the input-source tags), accounts (a contract only on the network probe) and agent
// providers (the provider contract). The other commands take their tags from the caller
// (`operation_spec` in actions/spec_builders.hpp).

#include <expected>
#include <string>

#include "actions/action_error.hpp"
#include "actions/action_spec.hpp"
#include "actions/operation_kind.hpp"
#include "payloads/connection_operations.hpp"
#include "payloads/device_operations.hpp"
#include "payloads/service_operations.hpp"

namespace settings::actions {

// Tags "device-local" and "agent-provider", no output schema.
mirn::actions::ActionContract provider_contract();

// An Effect action of the keyboard-source command tagged "device-local", "input-source".
std::expected<mirn::actions::ActionSpec, mirn::actions::ActionError> operation_spec(
    std::string id, std::string label, const KeyboardSourceOperation& operation);

// An account action of the caller's kind. Only `Test`, which probes the network, carries the
// operation contract ("device-local", "accounts", "network-probe"); the others carry none.
std::expected<mirn::actions::ActionSpec, mirn::actions::ActionError> operation_spec(
    std::string id, std::string label, mirn::actions::OperationKind kind,
    const AccountOperation& operation);

// An Effect action of the agent-provider command carrying the provider contract.
std::expected<mirn::actions::ActionSpec, mirn::actions::ActionError> operation_spec(
    std::string id, std::string label, const AgentProviderOperation& operation);

}  // namespace settings::actions
