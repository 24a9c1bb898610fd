#pragma once

// Moving a provider to another endpoint without its API key following it somewhere it must
// not go. Every place that changes a provider's endpoint goes through here.

#include <expected>
#include <filesystem>
#include <string_view>

#include "agent_provider_config/provider_profile.hpp"
#include "model_gateway/api_keys.hpp"

namespace mirn::model_gateway {

// What a person is told when a change of endpoint removed the provider's key.
inline constexpr std::string_view kKeyRemovedNotice =
    "Provider details saved. The stored API key was removed because the endpoint moved to "
    "another server; enter the key again for the new endpoint.";

struct EndpointChange {
    // The provider's key was removed because the endpoint moved to another server.
    bool key_removed = false;
};

// Points `profile` at `endpoint`, with the keys in `key_dir`:
// - a provider that holds a key is never moved to an endpoint that may not carry one
//   (mirn::agent_provider_config::api_key_needs_secure_endpoint);
// - when the endpoint's scheme, host or port changes, the stored key is removed first, and a
//   removal that fails refuses the change.
// On refusal the profile is unchanged. The caller saves the configuration.
std::expected<EndpointChange, ClientError> change_endpoint(
    const std::filesystem::path& key_dir, mirn::agent_provider_config::ProviderProfile& profile,
    std::string_view endpoint);

// Whether a key may be stored for `profile`: its endpoint may carry one.
std::expected<void, ClientError> check_key_destination(
    const mirn::agent_provider_config::ProviderProfile& profile);

}  // namespace mirn::model_gateway
