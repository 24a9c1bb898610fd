/*
 * Drives the Storage page from sync_state. On the first call it seeds the four button flags with
 * false; on each call it moves finished job results into the state. It then lets the waiting
 * executor request raise its button flag, and handles every raised flag. Because a request only
 * writes the same flag a press writes, both take one path and end in report_completion. Scans,
 * cleanups and service requests run through JobSlot tickets on the blocking pool, and the pane
 * counts as waiting while any of them or a request is pending.
 */
#include "panes/storage/storage_pane.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "os_actions/tool_intent.hpp"
#include "panes/storage/storage_texts.hpp"
#include "panes/storage/storage_view.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "preferences/doc_flag.hpp"
#include "rt/app.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::storage {
namespace {

namespace op = actions::storage;
using actions::StorageOperation;
using mirn::storage::EvictionReport;
using mirn::storage::EvictionSelection;
using mirn::storage::SyncedStorageSnapshot;

std::string_view key_of(const StorageOperation& operation) {
    if (std::holds_alternative<op::CleanupCaches>(operation)) return kCleanupKey;
    if (std::holds_alternative<op::FreeSyncedFiles>(operation)) return kFreeSyncedKey;
    if (std::holds_alternative<op::OpenDisks>(operation)) return kOpenDisksKey;
    // Any operation that is not one of the first three maps to the Backups key.
    return kOpenBackupsKey;
}

// Runs `work` on the blocking pool as the slot's newest job. A job that throws publishes
// `ended()` instead, so the pane never waits on a worker that is gone.
template <class T, class Work, class Ended>
void start_job(JobSlot<T>& slot, Work work, Ended ended) {
    auto ticket = slot.begin();
    // Without a ticket nothing is spawned, and neither work nor ended runs.
    if (!ticket) return;
    // The join handle is dropped: the closure runs on and its result reaches the slot.
    (void)app_spawn_blocking(
        mirn::rt::app::app(),
        [ticket = std::move(*ticket), work = std::move(work), ended = std::move(ended)]() mutable {
            // An optional lets the result be built in either branch without T being
            // default-constructible.
            std::optional<T> result;
            try {
                result.emplace(work());
            } catch (...) {
                result.emplace(ended());
            }
            std::move(ticket).publish(std::move(*result));
        });
}

template <class T>
ServiceAnswer<T> worker_ended() {
    // A failure without text, which take_snapshot shows as kServiceEnded and take_reclamation as
    // kRequestEnded.
    return std::unexpected(ServiceFailure{});
}

}  // namespace

StoragePane::StoragePane(mirn::desktop_policy::storage::StorageRoots roots, StorageService service)
    : roots_(std::move(roots)), service_(std::move(service)) {
    start_local_scan();
    start_storage_snapshot();
}

void StoragePane::report_completion(const StorageOperation& operation, DeviceLocalOutcome outcome) {
    auto key = actions::operation_key(actions::command::kStorageOperation, operation);
    // An operation without a key has its outcome dropped.
    if (key) inbox_.answer(*key, std::move(outcome));
}

void StoragePane::start_local_scan() {
    start_job(
        local_job_, [roots = roots_] { return measure_local_storage(roots); },
        [] { return LocalStorage{}; });
}

void StoragePane::start_storage_snapshot() {
    start_job(
        snapshot_job_, [service = service_] { return run_storage_snapshot(service); },
        worker_ended<SyncedStorageSnapshot>);
    // The loading text appears only while no snapshot is shown, so a refresh keeps the previous
    // list on the page.
    if (!state_.synced) state_.sync_status = std::string(kLoadingSynced);
}

void StoragePane::sync_state(mirn::toolkit::SyncContext&) {
    if (!seeded_) {
        seeded_ = true;
        const mirn::ui::controls::ControlDocument controls(document());
        for (std::string_view key : {kCleanupKey, kFreeSyncedKey, kOpenDisksKey, kOpenBackupsKey}) {
            controls.key(std::string(key)).write_bool(false);
        }
    }
    // Results are taken first so that take_request and the handlers below see the latest state.
    // take_request runs before the handlers, so a flag it raises is handled in this same pass.
    take_local_scan();
    take_cleanup();
    take_snapshot();
    take_reclamation();
    take_request();
    clean();
    free_synced_files();
    open_disks();
    open_backups();
    set_waiting(local_job_.is_active() || cleanup_job_.is_active() || snapshot_job_.is_active() ||
                evict_job_.is_active() || waiting_request_);
}

void StoragePane::take_local_scan() {
    auto local = local_job_.poll();
    if (!local) return;
    state_.local = std::move(*local);
    state_changed();
}

void StoragePane::take_cleanup() {
    auto outcome = cleanup_job_.poll();
    if (!outcome) return;
    state_.cleaning = false;
    state_changed();
    // The cleaning flag was cleared above, so a failure still frees the button.
    if (!outcome->cleaned) {
        // The preview stays as it was.
        state_.cleanup_failure = std::string(kCleanFailed) + outcome->cleaned.error();
        report_completion(op::CleanupCaches{}, DeviceLocalOutcome::failure(*state_.cleanup_failure));
        return;
    }
    // A success without a rescan keeps the earlier measurement.
    if (outcome->rescanned) state_.local = std::move(*outcome->rescanned);
    report_completion(op::CleanupCaches{}, DeviceLocalOutcome::success(kCachesCleaned));
}

void StoragePane::take_snapshot() {
    auto answer = snapshot_job_.poll();
    if (!answer) return;
    state_changed();
    if (*answer) {
        state_.synced = std::move(**answer);
        // Only the loading text is cleared: a reclamation status written meanwhile stays.
        if (state_.sync_status == kLoadingSynced) state_.sync_status.reset();
        return;
    }
    state_.synced.reset();
    const ServiceFailure& failure = answer->error();
    state_.sync_status = failure.text ? std::string(kServiceUnavailable) + *failure.text
                                      : std::string(kServiceEnded);
}

void StoragePane::take_reclamation() {
    auto answer = evict_job_.poll();
    if (!answer) return;
    state_.freeing_synced_files = false;
    state_changed();
    if (*answer) {
        start_storage_snapshot();
        // This is set after the refresh starts, so it replaces any loading text the refresh wrote.
        state_.sync_status = reclamation_status(**answer);
        report_completion(op::FreeSyncedFiles{}, DeviceLocalOutcome::success(kReclaimed));
        return;
    }
    const ServiceFailure& failure = answer->error();
    if (failure.text) {
        state_.sync_status = std::string(kNothingRemoved) + *failure.text;
        report_completion(op::FreeSyncedFiles{}, DeviceLocalOutcome::failure(*state_.sync_status));
    } else {
        state_.sync_status = std::string(kRequestEnded);
        report_completion(op::FreeSyncedFiles{}, DeviceLocalOutcome::failure(kServiceEnded));
    }
}

bool StoragePane::ready_for(const StorageOperation& operation) const {
    if (std::holds_alternative<op::CleanupCaches>(operation)) {
        return state_.local.has_value() && !state_.cleaning;
    }
    if (std::holds_alternative<op::FreeSyncedFiles>(operation)) {
        // A failed first snapshot also counts as ready. The request then reaches
        // free_synced_files, which fails it with kNoSynced.
        return state_.synced.has_value() || !snapshot_job_.is_active();
    }
    // Opening Disks or Backups needs nothing loaded.
    return true;
}

void StoragePane::take_request() {
    // Requests are taken one at a time: the inbox is read only when none is waiting.
    if (!waiting_request_) {
        inbox_.collect();
        waiting_request_ = inbox_.next();
    }
    if (!waiting_request_ || !ready_for(waiting_request_->operation)) return;
    const mirn::ui::controls::ControlDocument controls(document());
    // The request ends here as a raised flag. The handler that takes the flag reports its
    // completion, keyed by the operation.
    controls.key(std::string(key_of(waiting_request_->operation))).write_bool(true);
    waiting_request_.reset();
}

void StoragePane::clean() {
    if (!doc_take_flag(document(), mirn::collab::ObjId::root(), kCleanupKey)) return;
    // A press while a cleanup runs waits for nothing: the page shows the new preview after it.
    if (state_.cleaning) return;
    const auto* preview = state_.local && state_.local->preview ? &*state_.local->preview : nullptr;
    // Without a cache preview, or with an empty one, the request fails at once with kNoCache and
    // no job starts.
    if (preview == nullptr || preview->items.empty()) {
        report_completion(op::CleanupCaches{}, DeviceLocalOutcome::failure(kNoCache));
        return;
    }
    state_.cleaning = true;
    // A new attempt clears the last failure from the cache card.
    state_.cleanup_failure.reset();
    state_changed();
    start_job(
        cleanup_job_, [roots = roots_, preview = *preview] { return clean_caches(roots, preview); },
        [] {
            return CleanupOutcome{std::unexpected(std::string("the cleanup ended unexpectedly")),
                                  std::nullopt};
        });
}

void StoragePane::free_synced_files() {
    if (!doc_take_flag(document(), mirn::collab::ObjId::root(), kFreeSyncedKey)) return;
    // A press during an eviction, or before any snapshot, fails with kNoSynced instead of
    // queueing.
    if (state_.freeing_synced_files || !state_.synced) {
        report_completion(op::FreeSyncedFiles{}, DeviceLocalOutcome::failure(kNoSynced));
        return;
    }
    std::vector<EvictionSelection> selection;
    for (const auto& entry : state_.synced->entries) {
        // Only entries with reclaimable bytes are selected. An empty selection is still sent.
        if (entry.reclaimable_bytes != 0) {
            selection.push_back(mirn::storage::eviction_selection(entry));
        }
    }
    state_.freeing_synced_files = true;
    state_changed();
    start_job(
        evict_job_,
        [service = service_, selection = std::move(selection)] {
            return run_storage_evict(service, selection);
        },
        worker_ended<EvictionReport>);
}

void StoragePane::open_disks() {
    if (!doc_take_flag(document(), mirn::collab::ObjId::root(), kOpenDisksKey)) return;
    auto opened =
        mirn::os_actions::tool_intent::open_tool(mirn::os_actions::tool_intent::DisksTool{});
    show_tool_failure(state_.disks_failure, opened);
    report_completion(op::OpenDisks{}, opened ? DeviceLocalOutcome::success(kOpenedDisks)
                                              : DeviceLocalOutcome::failure(opened.error().text()));
}

void StoragePane::open_backups() {
    if (!doc_take_flag(document(), mirn::collab::ObjId::root(), kOpenBackupsKey)) return;
    auto opened =
        mirn::os_actions::tool_intent::open_tool(mirn::os_actions::tool_intent::BackupsTool{});
    show_tool_failure(state_.backups_failure, opened);
    report_completion(op::OpenBackups{}, opened
                                             ? DeviceLocalOutcome::success(kOpenedBackups)
                                             : DeviceLocalOutcome::failure(opened.error().text()));
}

void StoragePane::show_tool_failure(std::optional<std::string>& shown,
                                    const std::expected<void, mirn::os_actions::Error>& opened) {
    std::optional<std::string> failure;
    if (!opened) failure = std::string(opened.error().text());
    // An unchanged failure, or none twice, does not redraw the page.
    if (failure == shown) return;
    shown = std::move(failure);
    state_changed();
}

mirn::toolkit::WidgetBox StoragePane::view() const { return storage_page(state_, document()); }

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    // The pane discovers its storage roots and uses the default service settings.
    auto pane = std::make_unique<StoragePane>();
    pane->with_operation_cells(inputs);
    return pane;
}

}  // namespace settings::panes::storage
