/*
 * Builds and labels provider configuration values: a model from a typed id, a label for each
 * provider kind, a hosted preset for each protocol, and the label a profile shows.
 */
#include "agent_provider_config/provider_profile.hpp"

#include <utility>

namespace agent_provider_config {

namespace {

// Empty or whitespace-only text counts as blank; for "" find_first_not_of answers npos.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

ModelDescriptor ModelDescriptor::typed(std::string_view id) {
    ModelDescriptor model;
    model.id = std::string(id);
    model.name = std::string(id);
    return model;
}

std::string_view provider_kind_label(ProviderKind kind) {
    switch (kind) {
        case ProviderKind::hosted:
            return "Hosted provider";
        case ProviderKind::local:
            return "This device (local)";
        case ProviderKind::private_network:
            return "Private network";
    }
    // A kind value outside the three named ones gets the hosted label.
    return "Hosted provider";
}

ProviderProfile ProviderProfile::hosted(ProviderProtocol protocol, std::string id) {
    ProviderProfile profile;
    profile.id = std::move(id);
    profile.label = std::string(protocol_label(protocol));
    // Anthropic gets its own endpoint; every other protocol gets the OpenAI one.
    profile.endpoint = protocol == ProviderProtocol::anthropic ? "https://api.anthropic.com/v1"
                                                               : "https://api.openai.com/v1";
    profile.protocol = protocol;
    profile.enabled = true;
    profile.kind = ProviderKind::hosted;
    return profile;
}

// The id stands in for a label that is blank.
std::string_view ProviderProfile::display_label() const { return blank(label) ? id : label; }

}  // namespace agent_provider_config
