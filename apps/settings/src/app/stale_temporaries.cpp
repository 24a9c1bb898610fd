#include "app/stale_temporaries.hpp"

#include <filesystem>
#include <string>
#include <string_view>

#include "accounts/legacy_import.hpp"
#include "accounts/mutation_journal.hpp"
#include "accounts/paths.hpp"
#include "agent_provider_config/provider_config.hpp"
#include "atomic_file/atomic_file.hpp"
#include "mirn_model_gateway/api_keys.hpp"
#include "settings_store/settings_path.hpp"
#include "sim_device/state_path.hpp"

namespace settings {

void remove_stale_temporaries() {
    using mirn::atomic_file::remove_stale_temporaries;
    const std::string_view provider_files[] = {agent_provider_config::config_file_name};
    const std::string_view account_files[] = {
        ::accounts::account_store_file_name, ::accounts::sync_status_file_name,
        ::accounts::vault_file_name, accounts::journal_file_name, accounts::legacy_import_marker};
    const std::string_view key_files[] = {mirn_model_gateway::key_file_name};
    const std::filesystem::path device = sim_device::state_path();
    const std::string device_name = device.filename().string();
    const std::string_view device_files[] = {device_name};

    remove_stale_temporaries(agent_provider_config::ProviderConfig::default_path().parent_path(),
                             provider_files);
    if (const auto settings = settings_store::settings_path()) {
        const std::string name = settings->filename().string();
        const std::string_view settings_files[] = {name};
        remove_stale_temporaries(settings->parent_path(), settings_files);
    }
    if (const auto folder = ::accounts::config_root()) {
        remove_stale_temporaries(*folder, account_files);
    }
    remove_stale_temporaries(mirn_model_gateway::default_key_dir(), key_files);
    remove_stale_temporaries(device.parent_path(), device_files);
    // The key folder holds nothing but keys.
    remove_stale_temporaries(::accounts::local_key_dir());
}

}  // namespace settings
