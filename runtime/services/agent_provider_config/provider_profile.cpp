/*
 * Builds the preset provider profiles and answers small questions about a profile. hosted and
 * local_vllm fill every field that matters for their kind, so callers get a complete profile in
 * one call. display_label and is_local_vllm_candidate derive their answers from the stored label,
 * kind and parsed endpoint.
 */
#include "agent_provider_config/provider_profile.hpp"

#include <utility>

#include "agent_provider_config/endpoint_safety.hpp"
#include "net/url.hpp"

namespace mirn::agent_provider_config {

namespace {

// Empty text or text of only ASCII whitespace counts as blank.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

ModelDescriptor ModelDescriptor::typed(std::string_view id) {
    ModelDescriptor model;
    model.id = std::string(id);
    // The name copies the typed id, because nothing else is known of the model.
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
    // Reached only for a value outside the enumerators, such as one made by a cast; it gets the
    // hosted label.
    return "Hosted provider";
}

ProviderProfile ProviderProfile::hosted(ProviderProtocol protocol, std::string id) {
    ProviderProfile profile;
    profile.id = std::move(id);
    profile.label = std::string(protocol_label(protocol));
    // Any protocol other than anthropic gets the OpenAI endpoint.
    profile.endpoint = protocol == ProviderProtocol::anthropic ? "https://api.anthropic.com/v1"
                                                               : "https://api.openai.com/v1";
    profile.protocol = protocol;
    profile.enabled = true;
    profile.kind = ProviderKind::hosted;
    return profile;
}

ProviderProfile ProviderProfile::local_vllm() {
    ProviderProfile profile;
    profile.id = std::string(kLocalVllmId);
    profile.label = "This device";
    profile.endpoint = "http://127.0.0.1:8000/v1";
    profile.protocol = ProviderProtocol::openai_compatible;
    profile.enabled = false;
    profile.kind = ProviderKind::local;
    return profile;
}

std::string_view ProviderProfile::display_label() const { return blank(label) ? id : label; }

bool ProviderProfile::is_local_vllm_candidate() const {
    if (kind != ProviderKind::local) return false;
    const auto url = mirn::net::parse_absolute_url(endpoint);
    // Requires plain http on a loopback IP literal. An https local endpoint, or "localhost" as the
    // host, is not a candidate.
    return url && url->scheme == "http" && mirn::net::is_loopback_literal(url->host);
}

}  // namespace mirn::agent_provider_config
