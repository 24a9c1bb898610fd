#include "agent_provider_config/endpoint_safety.hpp"

#include <fmt/format.h>

#include "net/url.hpp"

namespace mirn::agent_provider_config {

std::optional<std::string> endpoint_unusable(std::string_view endpoint) {
    const auto url = mirn::net::parse_absolute_url(endpoint);
    if (!url) {
        return "the endpoint is not a complete web address, such as https://api.example.com/v1";
    }
    // The scheme is compared exactly as the parser returns it.
    if (url->scheme != "https" && url->scheme != "http") {
        return fmt::format("the endpoint uses {}; a provider is reached over https or http",
                           url->scheme);
    }
    return std::nullopt;
}

bool endpoint_carries_api_keys(std::string_view endpoint) {
    const auto url = mirn::net::parse_absolute_url(endpoint);
    // An endpoint that does not parse never carries keys.
    return url && mirn::net::is_https_or_loopback_http(*url);
}

std::optional<std::string> endpoint_origin(std::string_view endpoint) {
    const auto url = mirn::net::parse_absolute_url(endpoint);
    if (!url) return std::nullopt;
    // The port is printed as the parser gives it, so two endpoints share an origin only when
    // scheme, host and port text are all equal.
    return fmt::format("{}://{}:{}", url->scheme, url->host, url->port);
}

}  // namespace mirn::agent_provider_config
