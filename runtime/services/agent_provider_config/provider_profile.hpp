#pragma once

// One model provider: where it is, how to talk to it, and which of its models new tasks use.
// API keys are never part of a profile; they live in the model gateway's key store.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent_provider_config/provider_protocol.hpp"
#include "json/value.hpp"

namespace mirn::agent_provider_config {

// One model a provider offers.
struct ModelDescriptor {
    std::string id;
    std::string name;
    std::optional<std::string> revision;
    std::optional<std::uint32_t> context_tokens;
    bool vision = false;
    bool face_recognition = false;
    bool tool_use = true;

    // A model known only by the id someone typed.
    static ModelDescriptor typed(std::string_view id);

    friend bool operator==(const ModelDescriptor&, const ModelDescriptor&) = default;
};

// Where a provider runs.
enum class ProviderKind : std::uint8_t { hosted = 0, local = 1, private_network = 2 };

// "Hosted provider", "This device (local)", "Private network".
std::string_view provider_kind_label(ProviderKind kind);

inline constexpr std::string_view kLocalVllmId = "local-vllm";

struct ProviderProfile {
    std::string id;
    std::string label;
    std::string endpoint;
    std::vector<ModelDescriptor> models;
    // Further settings of other tools; kept as they were read and written back unchanged.
    std::optional<mirn::json::Value> settings;
    // The model new tasks use.
    std::optional<std::string> model;
    ProviderProtocol protocol = ProviderProtocol::openai_compatible;
    bool enabled = true;
    ProviderKind kind = ProviderKind::hosted;

    // A hosted provider of `protocol` under `id`, enabled, with the protocol's usual endpoint and
    // no model chosen yet.
    static ProviderProfile hosted(ProviderProtocol protocol, std::string id);

    // The provider of the local model gateway: kind local, OpenAI-compatible, on the loopback
    // address, disabled and without models until a local model serves it.
    static ProviderProfile local_vllm();

    // The label, or the id when the label is blank.
    std::string_view display_label() const;
    // Whether this is the local loopback provider: kind local, with an http endpoint on a
    // loopback IP literal.
    bool is_local_vllm_candidate() const;

    friend bool operator==(const ProviderProfile&, const ProviderProfile&) = default;
};

}  // namespace mirn::agent_provider_config
