#pragma once

// The wire protocols a model provider can speak.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace mirn::agent_provider_config {

enum class ProviderProtocol : std::uint8_t { openai_compatible = 0, anthropic = 1 };

inline constexpr std::string_view kUnsupportedProviderProtocol = "unsupported provider protocol";

// "openai-compatible" or "anthropic".
std::string_view protocol_id(ProviderProtocol protocol);
// "OpenAI-compatible" or "Anthropic".
std::string_view protocol_label(ProviderProtocol protocol);

// The protocol named by its id, compared exactly; any other text is refused with
// kUnsupportedProviderProtocol.
std::expected<ProviderProtocol, std::string> parse_provider_protocol(std::string_view id);

}  // namespace mirn::agent_provider_config
