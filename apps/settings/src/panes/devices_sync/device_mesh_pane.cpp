#include "panes/devices_sync/device_mesh_pane.hpp"

#include <algorithm>
#include <utility>

#include "bounded_command/stoppable.hpp"
#include "os_actions/device_backend.hpp"
#include "panes/devices_sync/device_mesh_view.hpp"
#include "panes/devices_sync/home_peers.hpp"
#include "panes/devices_sync/workspaces.hpp"
#include "device_fleet/identity_root.hpp"
#include "operation_state/late_outcome.hpp"
#include "panes/devices_sync/mesh_policy.hpp"
#include "preferences/continuity_privacy.hpp"
#include "rt/clock.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::devices_sync {

using mirn::device_fleet::identity_root;
namespace {

constexpr std::string_view kApprovalDeclined = "administrator approval was not granted";
constexpr std::string_view kCouldNotStart = "could not start system setup: ";
// A continuity choice is stored before the helper runs: the helper's failure leaves it stored.
constexpr std::string_view kStoredChoice = "Saved on this device; ";

}  // namespace

DevicesSyncPane::DevicesSyncPane(MeshPrograms programs)
    : OperationPane(Section::DevicesSync),
      programs_(std::move(programs)),
      state_(load_mesh_state()),
      in_force_(state_.relay_config) {
    if (state_.settings_path) {
        follow_files(
            {*state_.settings_path},
            [path = state_.settings_path] { return load_continuity(path); },
            [this](ContinuityPrivacy stored) { show_stored_continuity(std::move(stored)); });
    }
    std::vector<std::filesystem::path> records{home_peers_path()};
    if (auto workspaces = workspace_state_path()) records.push_back(std::move(*workspaces));
    follow_files(std::move(records), load_mesh_state,
                 [this](MeshState stored) { show_stored_records(std::move(stored)); });
}

void DevicesSyncPane::show_stored_records(MeshState stored) {
    state_.home_peers = std::move(stored.home_peers);
    state_.home_peers_unreadable = std::move(stored.home_peers_unreadable);
    state_.workspaces = std::move(stored.workspaces);
    state_.workspaces_unreadable = std::move(stored.workspaces_unreadable);
    seed_controls();
    state_changed();
}

void DevicesSyncPane::show_stored_continuity(ContinuityPrivacy stored) {
    if (stored == state_.continuity) return;
    state_.continuity = std::move(stored);
    seed_controls();
    state_changed();
}

bool DevicesSyncPane::holds_unsaved_change() const { return saves_.pending(); }

void DevicesSyncPane::sync_state(mirn::toolkit::SyncContext&) {
    saves_.deliver();
    poll_apply_job();
    poll_pairing_job();
    poll_admin_job();
    inbox_.collect();
    if (auto request = inbox_.next()) take_request(*request);
    seed_controls();
    press_pairing_buttons();
    press_device_rows();
    handle_home_peer_presses();
    if (std::chrono::steady_clock::now() >= next_refresh_) {
        refresh_status();
        check_home_peers();
    }
    answer_pairing();
    set_waiting(saves_.pending());
}

DevicesSyncPane& DevicesSyncPane::with_refresh_period(std::chrono::milliseconds period) {
    refresh_period_ = period;
    next_refresh_ = std::chrono::steady_clock::now() + period;
    return *this;
}

void DevicesSyncPane::refresh_status() {
    const RelayHealth health =
        relay_health_state(state_.relay_config, std::chrono::system_clock::now());
    if (health != state_.relay_health) {
        state_.relay_health = health;
        state_changed();
    }
    // The provenance is read again only when its file changed.
    std::optional<std::filesystem::file_time_type> modified;
    if (state_.provenance_path) {
        std::error_code error;
        const auto time = std::filesystem::last_write_time(*state_.provenance_path, error);
        if (!error) modified = time;
    }
    if (modified != state_.provenance.modified) {
        state_.provenance = load_roaming_provenance(state_.provenance_path);
        state_changed();
    }
    next_refresh_ = std::chrono::steady_clock::now() + refresh_period_;
}

bool DevicesSyncPane::helper_running() const {
    return apply_job_.running() || pairing_job_.running() || admin_job_.running();
}

std::optional<mirn::toolkit::Deadline> DevicesSyncPane::next_wake_deadline() const {
    std::optional<mirn::toolkit::Deadline> own;
    if (helper_running()) {
        own = mirn::toolkit::Deadline::from(std::chrono::steady_clock::now() + kHelperPollAhead);
    } else if (state_.relay_config.role != mirn::relay_protocol::DeviceRole::interactive) {
        own = mirn::toolkit::Deadline::from(next_refresh_);
    }
    // The page's own controls (a field's caret) may need an earlier turn.
    const std::optional<mirn::toolkit::Deadline> page = PreferencePane::next_wake_deadline();
    if (!own) return page;
    if (!page) return own;
    return std::min(*own, *page);
}

void DevicesSyncPane::poll_apply_job() {
    auto outcome = apply_job_.poll();
    if (!outcome) return;
    if (outcome->has_value() && (*outcome)->succeeded()) {
        in_force_ = sent_;
        if (std::exchange(reapply_pending_, false)) {
            // The helper saved an older state: the latest one goes to a new run.
            apply_policy();
        } else {
            state_.status_message = "Saved";
        }
    } else {
        if (outcome->has_value()) {
            state_.status_message =
                not_saved(command_message((*outcome)->standard_error, kApprovalDeclined));
        } else if (mirn::bounded_command::is_start_failure(outcome->error())) {
            state_.status_message = not_saved(std::string(kCouldNotStart) + outcome->error().text());
        } else {
            state_.status_message = not_saved(outcome->error().text());
        }
        // The change that waited is dropped with the failure, and the page shows what the
        // system holds: a role or service the helper never applied is not in force, and a
        // page still showing it has the person believe this machine now serves their devices.
        reapply_pending_ = false;
        state_.relay_config = in_force_;
        next_refresh_ = std::chrono::steady_clock::now();
    }
    state_changed();
}

void DevicesSyncPane::take_request(const TakenOperation<actions::DeviceMeshOperation>& request) {
    state_.policy_control = changed_control(request.operation);
    const Applied applied =
        apply_operation(state_, request.operation, mirn::rt::unix_now_secs());
    // A new role is checked for its relay health at once.
    if (std::holds_alternative<actions::device_mesh::SetRole>(request.operation)) {
        next_refresh_ = std::chrono::steady_clock::now();
    }
    state_changed();
    if (applied.failure) {
        inbox_.answer(request.key, DeviceLocalOutcome::failure(*applied.failure));
        return;
    }
    if (applied.continuity_change) {
        save_continuity(request.key, changed_control(request.operation),
                        *applied.continuity_change);
        return;
    }
    choice_stored_ = false;
    // The change is accepted: it ends now, whatever the helper later makes of it. Its outcome
    // shows in the message line; waiting for it here would hold every other device-local
    // change for as long as the privilege prompt stays open.
    inbox_.answer(request.key, DeviceLocalOutcome::success(kSavedMessage));
    hand_policy_to_helper();
}

void DevicesSyncPane::hand_policy_to_helper() {
    if (apply_job_.running()) {
        state_.status_message = "Saving latest changes\u2026";
        reapply_pending_ = true;
        return;
    }
    apply_policy();
}

// A continuity change is answered once the choices are stored, at once or, while another program
// holds the preferences, once they are free; a failed save shows its reason and the switches go
// back to what is stored. Only the changed control is written, so that a choice another program
// stored meanwhile stays; the page shows the stored record once no save of its own waits. A
// stored change goes on to the policy helper as every other does.
void DevicesSyncPane::save_continuity(const std::string& key, std::string control,
                                      const AuditEntry& change) {
    // The person may leave the page before the save is done: what it comes to then answers the
    // change, and a refusal waits for the page.
    const LateOutcome late;
    leave_outcome(key, late);
    saves_.run(
        [change, path = state_.settings_path, late] {
            std::expected<ContinuityPrivacy, std::string> saved = write_continuity(change, path);
            late.give(saved ? DeviceLocalOutcome::success(kSavedMessage)
                            : DeviceLocalOutcome::failure(continuity_not_saved_text(saved.error())));
            return saved;
        },
        [this, key, control = std::move(control)](
            const std::expected<ContinuityPrivacy, std::string>& saved) {
            if (saved) {
                state_.continuity_error.reset();
                state_.continuity_error_control.reset();
                if (!saves_.pending()) state_.continuity = *saved;
                inbox_.answer(key, DeviceLocalOutcome::success(kSavedMessage));
                choice_stored_ = true;
                hand_policy_to_helper();
            } else {
                choice_stored_ = false;
                state_.continuity_error = continuity_not_saved_text(saved.error());
                state_.continuity_error_control = control;
                ++continuity_refusals_;
                if (!saves_.pending()) state_.continuity = load_continuity(state_.settings_path);
                inbox_.answer(key, DeviceLocalOutcome::failure(*state_.continuity_error));
            }
            state_changed();
        });
}

void DevicesSyncPane::apply_policy() {
    auto policy = policy_text(state_.relay_config, identity_root());
    if (!policy) {
        // The policy's refusals read "Not saved: {why}".
        const std::string_view why = std::string_view(policy.error()).substr(
            policy.error().starts_with("Not saved: ") ? 11 : 0);
        state_.status_message = not_saved(why);
        return;
    }
    if (!programs_.privileged) {
        state_.status_message = "Not applied: " + std::string(kSimulatedDeviceChangesNothing);
        return;
    }
    if (!apply_job_.start(apply_command(programs_), kHelperTimeLimit, std::move(*policy))) {
        state_.status_message = not_saved(std::string(kCouldNotStart) + "the window is closing");
        return;
    }
    sent_ = state_.relay_config;
    state_.status_message = "Saving changes\u2026";
}

std::string DevicesSyncPane::not_saved(std::string_view reason) const {
    if (!choice_stored_) return "Not saved: " + std::string(reason);
    if (reason.starts_with(kCouldNotStart)) return std::string(kStoredChoice) + std::string(reason);
    return std::string(kStoredChoice) + "system setup failed: " + std::string(reason);
}

// The switches and lists show the pane's state: their entries follow it after every change.
// Only entries that differ are written: a write is a change of the document, kept for good.
void DevicesSyncPane::seed_controls() {
    const mirn::ui::controls::ControlDocument doc(document());
    for (const ControlValue& control : control_values(state_)) {
        if (control.person_owned && first_seed_done_) continue;
        const auto entry = doc.key(control.key);
        if (const bool* flag = std::get_if<bool>(&control.value)) {
            if (entry.read_bool() != *flag) entry.write_bool(*flag);
        } else {
            const std::string& text = std::get<std::string>(control.value);
            if (entry.read_text() != text) entry.write_text(text);
        }
    }
    first_seed_done_ = true;
}

mirn::toolkit::WidgetBox DevicesSyncPane::view() const {
    const bool new_status = !state_.status_message.empty() &&
                            state_.status_message != shown_status_;
    shown_status_ = state_.status_message;
    const bool new_continuity_error = continuity_refusals_ != shown_continuity_refusals_;
    shown_continuity_refusals_ = continuity_refusals_;
    return device_mesh_view(state_, document(), new_status, new_continuity_error);
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    MeshPrograms programs;
    programs.privileged = !mirn::os_actions::simulated_device();
    auto pane = std::make_unique<DevicesSyncPane>(std::move(programs));
    pane->with_operation_cells(inputs);
    return pane;
}

}  // namespace settings::panes::devices_sync
