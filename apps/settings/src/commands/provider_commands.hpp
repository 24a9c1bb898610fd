#pragma once

// The model-provider configuration commands.

#include <expected>
#include <string>

#include "actions/service_operations.hpp"
#include "commands/operation_host.hpp"

namespace settings {

// Loads the configuration, applies `operation` and saves it; a refused variant saves nothing.
// The error is the person-facing message.
std::expected<void, std::string> apply_provider_operation(
    const ProviderFiles& files, const actions::AgentProviderOperation& operation);

}  // namespace settings
