#pragma once

#include <optional>
#include <string>

#include "panes/storage/storage_jobs.hpp"

namespace settings::panes::storage {

// What the Storage page shows.
struct StorageState {
    // None until the first scan has answered.
    std::optional<LocalStorage> local;
    std::optional<mirn::storage::SyncedStorageSnapshot> synced;
    // About the synced part: loading, the service's failure, the last reclamation.
    std::optional<std::string> sync_status;
    // Why the latest press or request did not open Disks or Backups, shown beside its button
    // until the next one.
    std::optional<std::string> disks_failure;
    std::optional<std::string> backups_failure;
    // Why the last cache cleanup failed, shown in the cache card until the next one.
    std::optional<std::string> cleanup_failure;
    bool freeing_synced_files = false;
    bool cleaning = false;
};

}  // namespace settings::panes::storage
