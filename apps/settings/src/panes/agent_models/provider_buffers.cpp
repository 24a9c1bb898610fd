/*
 * Keeps each provider's field states and API key buffer in maps keyed by provider id, all behind
 * one mutex, so the view can be rebuilt without losing typed text. fields makes the states on
 * first sight, then lets each untouched field follow the stored text. shown_fields reads them
 * without following. api_key makes an empty buffer on demand, and wipe_api_keys clears every
 * buffer.
 */
#include "panes/agent_models/provider_buffers.hpp"

namespace settings::panes::agent_models {

namespace {

// A field the person has not typed into since it last showed the store takes the stored text.
void follow_store(const mirn::toolkit::LocalState<std::string>& field, std::string& shown,
                  std::string_view stored) {
    // Example: shown "A" and the store now says "B". A field still holding "A" becomes "B"; a
    // field where the person typed "C" keeps "C".
    if (shown == stored) return;
    if (field.get() == shown) field.publish(std::string(stored));
    // Recorded either way, so the next comparison is against the latest stored text.
    shown = std::string(stored);
}

}  // namespace

ProviderFields ProviderBuffers::fields(std::string_view provider_id, std::string_view name,
                                       std::string_view endpoint, std::string_view model) {
    std::lock_guard guard(lock_);
    auto found = fields_.find(provider_id);
    // First sight of this provider: the fields start as the stored texts, with no endpoint
    // refusal.
    if (found == fields_.end()) {
        ProviderFields made{mirn::toolkit::LocalState<std::string>::create(std::string(name)),
                            mirn::toolkit::LocalState<std::string>::create(std::string(endpoint)),
                            mirn::toolkit::LocalState<std::string>::create(std::string(model)),
                            mirn::toolkit::LocalState<std::optional<std::string>>::create(
                                std::nullopt)};
        Kept kept{std::move(made), std::string(name), std::string(endpoint), std::string(model)};
        found = fields_.emplace(std::string(provider_id), std::move(kept)).first;
    }
    Kept& kept = found->second;
    follow_store(kept.fields.name, kept.stored_name, name);
    follow_store(kept.fields.endpoint, kept.stored_endpoint, endpoint);
    follow_store(kept.fields.model, kept.stored_model, model);
    return kept.fields;
}

std::optional<ProviderFields> ProviderBuffers::shown_fields(std::string_view provider_id) {
    std::lock_guard guard(lock_);
    const auto found = fields_.find(provider_id);
    if (found == fields_.end()) return std::nullopt;
    return found->second.fields;
}

mirn::secret::SecretBuffer ProviderBuffers::api_key(std::string_view provider_id) {
    std::lock_guard guard(lock_);
    auto found = api_keys_.find(provider_id);
    if (found == api_keys_.end()) {
        found = api_keys_.emplace(std::string(provider_id), mirn::secret::SecretBuffer{}).first;
    }
    return found->second;
}

void ProviderBuffers::wipe_api_keys() {
    std::lock_guard guard(lock_);
    // Clears the buffers but keeps their entries, so later api_key calls still find them.
    for (auto& [id, buffer] : api_keys_) buffer.clear();
}

}  // namespace settings::panes::agent_models
