#pragma once

// The Storage section's pane: local storage by category and its largest items, synced storage
// as the storage service accounts for it, the freeing of local copies of synced files, the
// cleanup of application caches after a preview, and the Disks and Backups tools. It serves the
// storage operations the executor hands over and ends each as Succeeded or Failed.
//
// The local scan and preview, the cleanup with its rescan, and every storage-service request run
// as jobs off the UI thread; each result wakes the window. A request waits in the inbox until
// the pane has what it acts on: the first local scan for a cleanup, the first answer of the
// service for freeing synced files.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_policy/storage.hpp"
#include "operation_state/operation_state.hpp"
#include "os_actions/error.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "panes/storage/storage_jobs.hpp"
#include "panes/storage/storage_state.hpp"
#include "payloads/payload.hpp"

namespace settings::panes::storage {

// UI thread only.
class StoragePane final : public OperationPane<actions::StorageOperation> {
  public:
    // Starts the local scan and the first snapshot of the storage service.
    explicit StoragePane(mirn::desktop_policy::storage::StorageRoots roots =
                             mirn::desktop_policy::storage::StorageRoots::discover(),
                         StorageService service = {});

    const StorageState& state() const { return state_; }

    std::string_view type_name() const override { return "settings::panes::storage::StoragePane"; }
    std::string_view widget_name() const override { return "StoragePane"; }

    // Publishes the operation's outcome while the status cell shows exactly it running.
    void report_completion(const actions::StorageOperation& operation, DeviceLocalOutcome outcome);

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    void start_local_scan();
    void start_storage_snapshot();
    void take_local_scan();
    void take_cleanup();
    void take_snapshot();
    void take_reclamation();
    // Whether the pane can act on the request now.
    bool ready_for(const actions::StorageOperation& operation) const;
    void take_request();
    void clean();
    void free_synced_files();
    void open_disks();
    void open_backups();
    // Keeps why the tool did not open, for the page to show beside its button.
    void show_tool_failure(std::optional<std::string>& shown,
                           const std::expected<void, mirn::os_actions::Error>& opened);

    mirn::desktop_policy::storage::StorageRoots roots_;
    StorageService service_;
    StorageState state_;
    JobSlot<LocalStorage> local_job_;
    JobSlot<CleanupOutcome> cleanup_job_;
    JobSlot<ServiceAnswer<mirn::storage::SyncedStorageSnapshot>> snapshot_job_;
    JobSlot<ServiceAnswer<mirn::storage::EvictionReport>> evict_job_;
    // The executor's request, taken from the inbox, until the pane can act on it.
    std::optional<TakenOperation<actions::StorageOperation>> waiting_request_;
    bool seeded_ = false;
};

// The pane as the application shows it, with the cells it is handed.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::storage
