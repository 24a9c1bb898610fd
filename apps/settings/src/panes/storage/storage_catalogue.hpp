#pragma once

// What the Storage section offers to automation: its four device-local operations.

#include <string_view>

#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::storage {

inline constexpr std::string_view kCleanupAction = "cleanup-caches";
inline constexpr std::string_view kFreeSyncedAction = "free-synced-files";
inline constexpr std::string_view kOpenDisksAction = "open-disks";
inline constexpr std::string_view kOpenBackupsAction = "open-backups";

void storage_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

}  // namespace settings::panes::storage
