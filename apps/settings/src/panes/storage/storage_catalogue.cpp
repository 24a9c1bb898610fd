/*
 * Registers the Storage section's four operations on its resource as actions. Each one is routed
 * through the storage-operation command and tagged "device-local" and "storage". Cleaning caches
 * and freeing synced files are marked destructive; opening Disks or Backups is not.
 */
#include "panes/storage/storage_catalogue.hpp"

#include <string>
#include <utility>
#include <vector>

#include "payloads/operation_commands.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::storage {
namespace {

namespace ma = mirn::actions;
namespace op = actions::storage;

std::expected<ma::ActionSpec, ma::ActionError> storage_action(
    std::string_view id, std::string_view label, const actions::StorageOperation& operation,
    bool destructive) {
    auto spec = actions::operation_spec(std::string(id), std::string(label),
                                        actions::command::kStorageOperation, operation,
                                        std::vector<std::string>{"device-local", "storage"});
    // Only a spec that was built is marked destructive. An error passes through unchanged to
    // with_action.
    if (spec && destructive) spec = std::move(*spec).destructive();
    return spec;
}

}  // namespace

void storage_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    // The resource is moved through the chain and replaced by its result. The catalogue inputs are
    // not read.
    resource =
        std::move(resource)
            .with_action(storage_action(kCleanupAction, "Clean application caches",
                                        op::CleanupCaches{}, true))
            .with_action(storage_action(kFreeSyncedAction, "Free downloaded synced files",
                                        op::FreeSyncedFiles{}, true))
            .with_action(storage_action(kOpenDisksAction, "Open Disks", op::OpenDisks{}, false))
            .with_action(
                storage_action(kOpenBackupsAction, "Open Backups", op::OpenBackups{}, false));
}

}  // namespace settings::panes::storage
