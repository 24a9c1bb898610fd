/*
 * Converts ProviderProtocol to its id and label and parses an id back. The two converters treat
 * every value other than anthropic as openai-compatible.
 */
#include "agent_provider_config/provider_protocol.hpp"

namespace mirn::agent_provider_config {

std::string_view protocol_id(ProviderProtocol protocol) {
    return protocol == ProviderProtocol::anthropic ? "anthropic" : "openai-compatible";
}

std::string_view protocol_label(ProviderProtocol protocol) {
    return protocol == ProviderProtocol::anthropic ? "Anthropic" : "OpenAI-compatible";
}

std::expected<ProviderProtocol, std::string> parse_provider_protocol(std::string_view id) {
    // Parsing compares against protocol_id for each enumerator, so each id string is written only
    // once.
    for (const auto protocol : {ProviderProtocol::openai_compatible, ProviderProtocol::anthropic}) {
        if (id == protocol_id(protocol)) return protocol;
    }
    return std::unexpected(std::string(kUnsupportedProviderProtocol));
}

}  // namespace mirn::agent_provider_config
