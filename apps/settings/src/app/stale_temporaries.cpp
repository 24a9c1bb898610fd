/*
 * Clears the temporary files that cut-short writes leave beside this program's files, using the
 * atomic-file helper once per folder. Each call gets a list of the file names whose temporaries
 * may go. Locations that may be absent, namely the settings path, the account configuration root
 * and the device state path, are skipped when unset. The final call gives no list, so the whole
 * key folder is treated.
 */
#include "app/stale_temporaries.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "account_store/paths.hpp"
#include "accounts/legacy_import.hpp"
#include "accounts/mutation_journal.hpp"
#include "agent_provider_config/provider_config.hpp"
#include "atomic_file/atomic_file.hpp"
#include "model_gateway/api_keys.hpp"
#include "settings_store/settings_path.hpp"
#include "sim_device/state_path.hpp"

namespace settings {

void remove_stale_temporaries() {
    using mirn::atomic_file::remove_stale_temporaries;
    // The names are views; each array must not outlive the strings they point into.
    const std::string_view provider_files[] = {mirn::agent_provider_config::kConfigFileName};
    const std::string_view account_files[] = {
        ::mirn::account_store::kAccountStoreFileName,
        ::mirn::account_store::kSyncStatusFileName, ::mirn::account_store::kVaultFileName,
        accounts::kJournalFileName, accounts::kLegacyImportMarker};
    const std::string_view key_files[] = {mirn::model_gateway::kKeyFileName};
    // A simulated device's document is only ever where MIRN_DEVICE_STATE names it.
    const std::optional<std::filesystem::path> device = mirn::sim_device::explicit_state_path();
    // An empty name when no device path is set; `device_files` is only used when `device` is set.
    const std::string device_name = device ? device->filename().string() : std::string();
    const std::string_view device_files[] = {device_name};

    remove_stale_temporaries(
        mirn::agent_provider_config::ProviderConfig::default_path().parent_path(), provider_files);
    // `name` is held as a `std::string` so that the view in `settings_files` stays valid for the
    // call.
    if (const auto settings = mirn::settings_store::settings_path()) {
        const std::string name = settings->filename().string();
        const std::string_view settings_files[] = {name};
        remove_stale_temporaries(settings->parent_path(), settings_files);
    }
    // Without a configuration root, the account files are left alone.
    if (const auto folder = ::mirn::account_store::config_root()) {
        remove_stale_temporaries(*folder, account_files);
    }
    remove_stale_temporaries(mirn::model_gateway::default_key_dir(), key_files);
    // Only the folder and the file named by the explicit device state path are touched.
    if (device) remove_stale_temporaries(device->parent_path(), device_files);
    // The key folder holds nothing but keys.
    remove_stale_temporaries(::mirn::account_store::local_key_dir());
}

}  // namespace settings
