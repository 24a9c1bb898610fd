/*
 * Guards a provider's stored API key when its endpoint changes. change_endpoint asks the key
 * folder whether a key is held, refuses an endpoint that may not carry one, and removes the key
 * before any move to another origin; check_key_destination applies the same endpoint test before a
 * key is stored.
 */
#include "model_gateway/endpoint_change.hpp"

#include <string>

#include "agent_provider_config/endpoint_safety.hpp"

namespace mirn::model_gateway {

namespace apc = mirn::agent_provider_config;

std::expected<EndpointChange, ClientError> change_endpoint(const std::filesystem::path& key_dir,
                                                           apc::ProviderProfile& profile,
                                                           std::string_view endpoint) {
    // An unchanged endpoint returns before the key store is read, so it can neither fail nor
    // remove a key.
    if (endpoint == profile.endpoint) return EndpointChange{};
    const auto held = secret_configured_in(key_dir, profile.id);
    if (!held) return std::unexpected(held.error());
    EndpointChange change;
    if (*held) {
        if (!apc::endpoint_carries_api_keys(endpoint)) {
            return std::unexpected(ClientError{std::string(apc::kApiKeyNeedsSecureEndpoint)});
        }
        const auto before = apc::endpoint_origin(profile.endpoint);
        const auto after = apc::endpoint_origin(endpoint);
        // An origin that cannot be worked out on either side counts as a move, so the key is
        // removed rather than kept by chance.
        if (!before || !after || *before != *after) {
            if (auto removed = remove_api_key_in(key_dir, profile.id); !removed) {
                return std::unexpected(removed.error());
            }
            change.key_removed = true;
        }
    }
    // Written only after every check and removal has passed, so each refusal above leaves the
    // profile as it was.
    profile.endpoint = std::string(endpoint);
    return change;
}

std::expected<void, ClientError> check_key_destination(const apc::ProviderProfile& profile) {
    if (!apc::endpoint_carries_api_keys(profile.endpoint)) {
        return std::unexpected(ClientError{std::string(apc::kApiKeyNeedsSecureEndpoint)});
    }
    return {};
}

}  // namespace mirn::model_gateway
