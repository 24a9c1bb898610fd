#pragma once

// The model-provider configuration commands.

#include <expected>
#include <optional>
#include <string>

#include "commands/operation_host.hpp"
#include "payloads/service_operations.hpp"

namespace settings {

// Loads the configuration, applies `operation` and saves it; a refused variant saves nothing.
// The error is the person-facing message; a success answers what a person must be told beyond
// it (a stored key the change removed), if anything.
std::expected<std::optional<std::string>, std::string> apply_provider_operation(
    const ProviderFiles& files, const actions::AgentProviderOperation& operation);

}  // namespace settings
