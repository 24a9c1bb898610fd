/*
 * Keeps the privacy page's state up to date on the UI thread. The constructor reads the access
 * grants at once and follows the access-state file for later changes. It also starts two workers
 * (hardware status and security probes) and an audio-graph watch that queues readings on a
 * channel. Each sync_state call polls both workers, drains the queued readings, folds the newest
 * one into the status once the status exists, and calls state_changed only when shown data
 * differs. view renders state_ through privacy_page, and the waiting flag stays set while either
 * worker runs.
 */
#include "panes/permissions/privacy_pane.hpp"

#include <string>
#include <utility>

#include "collab_types/access_state.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes::permissions {

PermissionsPane::PermissionsPane(std::filesystem::path efivars) {
    state_.access = workspace_grants(mirn::collab_types::read_access_state());
    // The file is followed only when config_path yields a path; otherwise the access stays as
    // first read.
    if (auto record = mirn::settings_store::config_path(mirn::collab_types::kAccessStateFile)) {
        follow_files(
            {std::move(*record)},
            [] { return workspace_grants(mirn::collab_types::read_access_state()); },
            [this](std::optional<std::vector<WorkspaceGrants>> access) {
                // A reread equal to the current grants causes no redraw.
                if (access == state_.access) return;
                state_.access = std::move(access);
                state_changed();
            });
    }
    // The status is always an answer: a read that fails shows every device as unavailable.
    hardware_.on_failure(
        [](const JobFailure&) { return mirn::os_actions::privacy::PrivacyStatus{}; });
    hardware_.spawn(
        [](JobTicket<mirn::os_actions::privacy::PrivacyStatus> ticket, std::stop_token) {
            std::move(ticket).publish(mirn::os_actions::privacy::get_privacy_status());
        });
    probes_.on_failure([](const JobFailure&) {
        const std::string unavailable(kUnavailable);
        // All three security rows then show kUnavailable instead of staying on "Checking…".
        return SecurityState{unavailable, unavailable, unavailable};
    });
    // The folder is moved into the worker, so the probes never touch the pane's members.
    probes_.spawn([efivars = std::move(efivars)](JobTicket<SecurityState> ticket, std::stop_token) {
        std::move(ticket).publish(probe_security(efivars));
    });
    // The watch only queues each reading and drops the send result. The UI thread takes the
    // readings in sync_state.
    graph_watch_ = mirn::media::audio::AudioEnumerator().watch(
        [reports = graph_reports_](mirn::media::audio::GraphReading reading) {
            (void)reports.send(std::move(reading));
        });
    set_waiting(hardware_.is_active() || probes_.is_active());
}

void PermissionsPane::sync_state(mirn::toolkit::SyncContext&) {
    if (auto status = hardware_.poll()) {
        state_.status = std::move(*status);
        state_changed();
    }
    while (auto reading = graph_reports_.try_receive()) untaken_graph_ = std::move(*reading);
    // Earlier readings are overwritten by the drain above, so only the newest survives. It is held
    // until the hardware status has arrived, because take_microphone_uses needs a status to merge
    // into.
    if (untaken_graph_ && state_.status) {
        // The copy lets the three fields compared below be checked after the merge, so an
        // unchanged reading causes no redraw.
        const mirn::os_actions::privacy::PrivacyStatus before = *state_.status;
        mirn::os_actions::privacy::take_microphone_uses(*state_.status, *untaken_graph_);
        untaken_graph_.reset();
        if (!(state_.status->active_uses == before.active_uses &&
              state_.status->microphone_mute == before.microphone_mute &&
              state_.status->microphone_uses_unread == before.microphone_uses_unread)) {
            state_changed();
        }
    }
    if (auto security = probes_.poll()) {
        state_.security = std::move(*security);
        state_changed();
    }
    // Recomputed on every sync, so the flag clears on the first sync after both workers finish.
    set_waiting(hardware_.is_active() || probes_.is_active());
}

mirn::toolkit::WidgetBox PermissionsPane::view() const { return privacy_page(state_); }

mirn::toolkit::WidgetBox make_pane(const PaneInputs&) {
    // The inputs are unused; the pane reads the default EFI variables folder.
    return std::make_unique<PermissionsPane>();
}

}  // namespace settings::panes::permissions
