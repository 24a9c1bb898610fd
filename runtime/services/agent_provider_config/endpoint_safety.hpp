#pragma once

// Where an API key may travel: only over https, or over plain http to this device's loopback
// address given as an IP literal. A host name does not count, "localhost" included, since
// what it resolves to is outside this program's control.

#include <optional>
#include <string>
#include <string_view>

namespace mirn::agent_provider_config {

inline constexpr std::string_view kApiKeyNeedsSecureEndpoint =
    "an API key is only sent over https, or over http to a loopback address";

// Why no provider can be reached at `endpoint`: it is not an absolute URL with a host, or its
// scheme is another than http or https. None when it can be.
std::optional<std::string> endpoint_unusable(std::string_view endpoint);

// Whether a provider at `endpoint` may be given an API key.
bool endpoint_carries_api_keys(std::string_view endpoint);

// What makes two endpoints the same server for a key: scheme, host and port. None when the
// endpoint is not an absolute URL.
std::optional<std::string> endpoint_origin(std::string_view endpoint);

}  // namespace mirn::agent_provider_config
