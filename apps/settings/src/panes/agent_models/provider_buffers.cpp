#include "panes/agent_models/provider_buffers.hpp"

namespace settings::panes::agent_models {

ProviderFields ProviderBuffers::fields(std::string_view provider_id, std::string_view name,
                                       std::string_view endpoint, std::string_view model) {
    std::lock_guard guard(lock_);
    auto found = fields_.find(provider_id);
    if (found == fields_.end()) {
        ProviderFields made{toolkit::LocalState<std::string>::create(std::string(name)),
                            toolkit::LocalState<std::string>::create(std::string(endpoint)),
                            toolkit::LocalState<std::string>::create(std::string(model))};
        found = fields_.emplace(std::string(provider_id), std::move(made)).first;
    }
    return found->second;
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
    for (auto& [id, buffer] : api_keys_) buffer.clear();
}

}  // namespace settings::panes::agent_models
