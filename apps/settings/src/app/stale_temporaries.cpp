#include "app/stale_temporaries.hpp"

#include <filesystem>
#include <vector>

#include "accounts/paths.hpp"
#include "agent_provider_config/provider_config.hpp"
#include "atomic_file/atomic_file.hpp"
#include "mirn_model_gateway/api_keys.hpp"
#include "settings_store/settings_path.hpp"
#include "sim_device/state_path.hpp"

namespace settings {

void remove_stale_temporaries() {
    std::vector<std::filesystem::path> folders = {
        agent_provider_config::ProviderConfig::default_path().parent_path(),
        mirn_model_gateway::default_key_dir(),
        sim_device::state_path().parent_path(),
        ::accounts::local_key_dir(),
    };
    if (const auto settings = settings_store::settings_path()) {
        folders.push_back(settings->parent_path());
    }
    if (const auto accounts = ::accounts::config_root()) folders.push_back(*accounts);

    for (const auto& folder : folders) mirn::atomic_file::remove_stale_temporaries(folder);
}

}  // namespace settings
