// The pane's administration of its registered home servers: one relay-program run at a time,
// started by the periodic check, a rename or a removal, and read at a later turn.

#include <algorithm>
#include <chrono>
#include <utility>

#include "panes/devices_sync/device_mesh_pane.hpp"
#include "panes/devices_sync/home_peer_controls.hpp"
#include "panes/devices_sync/home_peers.hpp"
#include "device_fleet/identity_root.hpp"
#include "panes/devices_sync/device_mesh_view.hpp"
#include "panes/devices_sync/relay_admin.hpp"

namespace settings::panes::devices_sync {

using mirn::device_fleet::identity_root;
namespace {

namespace relay = mirn::relay_protocol;

// A server's status when `admin_job_.start` declines the run, which `HelperJob` does only while
// the window is closing.
constexpr std::string_view kNotStarted = "Offline \u00b7 not checked while the window closes";

}  // namespace

// Runs one relay-program subcommand for `server`; `pressed` names the control whose press asked
// for it, and that control gets the answer. Only one run goes at a time, and the outcome is read
// later by `poll_admin_job`.
void DevicesSyncPane::run_relay_admin(const relay::HomePeerRegistration& server,
                                     std::string_view subcommand,
                                     std::optional<std::string> label,
                                     std::optional<std::string> pressed) {
    AdminRequest request{server, std::string(subcommand), std::move(label), std::move(pressed)};
    // Periodic status checks carry no pressed control, so their refusals stay silent.
    const auto refuse = [&](std::string_view why) {
        if (request.pressed) {
            answer_admin_press(request, admin_press_refused(server.label, subcommand, why), {});
        }
    };
    // A status check that finds the slot busy is dropped; a later periodic check picks a server
    // again.
    if (admin_job_.running()) {
        // The person's latest rename or removal waits for the slot instead of being lost.
        if (subcommand != kHomePeerStatus) {
            // Only one request waits at a time. The one it replaces still gets an answer if it
            // came from a press, so its button isn't left unanswered.
            if (waiting_admin_ && waiting_admin_->pressed) {
                answer_admin_press(*waiting_admin_,
                                   admin_press_refused(waiting_admin_->server.label,
                                                       waiting_admin_->subcommand,
                                                       "a later change of the home servers took "
                                                       "its place"),
                                   {});
            }
            waiting_admin_ = std::move(request);
        }
        return;
    }
    const std::string& id = server.device_node_id;
    // The privilege check comes before the identity check, so a simulated device refuses changes
    // without touching any server's status; status reads still pass.
    if (!programs_.privileged && subcommand != kHomePeerStatus) {
        // A rename or a removal changes the person's real server, which a simulated device
        // (the demo, tests) never reaches; its status is only read.
        state_.status_message = "Not changed: " + std::string(kSimulatedDeviceChangesNothing);
        refuse(kSimulatedDeviceChangesNothing);
        state_changed();
        return;
    }
    if (!valid_registration_ids(server)) {
        state_.peer_status[id] = std::string(kInvalidIdentityStatus);
        refuse("its identity could be read as something else on a command line");
    } else if (admin_job_.start(relay_admin_command(programs_.relay_admin, subcommand,
                                                    identity_root(), server, request.label),
                                kRelayAdminTimeLimit)) {
        // The target tells `record_admin_run` whose status the outcome belongs to. The press is
        // kept so `poll_admin_job` can answer it with the outcome.
        admin_target_ = id;
        state_.peer_status[id] = std::string(kConnectingStatus);
        if (request.pressed) admin_pressed_ = std::move(request);
    } else {
        state_.peer_status[id] = std::string(kNotStarted);
        refuse("the window is closing");
    }
    state_changed();
}

void DevicesSyncPane::poll_admin_job() {
    auto outcome = admin_job_.poll();
    if (!outcome) return;
    // Copied before recording, because a removal's outcome can drop the server from the list, and
    // `answer_admin_press` compares the two lists.
    const std::vector<relay::HomePeerRegistration> before = state_.home_peers;
    record_admin_run(state_, std::exchange(admin_target_, std::nullopt), *outcome,
                     std::chrono::system_clock::now());
    if (auto pressed = std::exchange(admin_pressed_, std::nullopt)) {
        answer_admin_press(*pressed,
                           admin_press_answer(pressed->server.label, pressed->subcommand,
                                              pressed->label, *outcome),
                           before);
    }
    state_changed();
    // The waiting rename or removal starts last, once the finished run has been recorded and
    // answered.
    if (auto waiting = std::exchange(waiting_admin_, std::nullopt)) {
        run_relay_admin(waiting->server, waiting->subcommand, std::move(waiting->label),
                        std::move(waiting->pressed));
    }
}

// Only a press has a control to answer, so a request without `pressed` returns here. The answer
// normally goes to the pressed control. If the server was in `before` but is no longer listed, its
// card and button are gone, so the answer moves. Example: `before` lists A, B, C and A is removed,
// so the answer goes to B's remove button. If C was removed instead, nothing follows it, and the
// answer goes to the enrollment approval button. Refusals pass an empty `before`, so their control
// never moves.
void DevicesSyncPane::answer_admin_press(const AdminRequest& request, std::string text,
                                         const std::vector<relay::HomePeerRegistration>& before) {
    if (!request.pressed) return;
    std::string control = *request.pressed;
    const std::string& id = request.server.device_node_id;
    const auto listed = [&](const relay::HomePeerRegistration& server) {
        return std::ranges::find(state_.home_peers, server.device_node_id,
                                 &relay::HomePeerRegistration::device_node_id) !=
               state_.home_peers.end();
    };
    const auto at = std::ranges::find(before, id, &relay::HomePeerRegistration::device_node_id);
    if (at != before.end() && !listed(*at)) {
        // The card went with the removal: the next server's like button took its place, else
        // the pairing button above the servers.
        const auto next = std::find_if(std::next(at), before.end(), listed);
        control = next != before.end()
                      ? home_peer_control(kHomePeerRemovePress, next->device_node_id)
                      : std::string(kApproveEnrollment);
        hand_keyboard_if_lost_to(control);
    }
    answer_press(std::move(control), std::move(text));
}

void DevicesSyncPane::handle_home_peer_presses() {
    // The loop walks a copy, so it does not depend on what its calls do to `state_.home_peers`.
    const auto servers = state_.home_peers;
    for (const relay::HomePeerRegistration& server : servers) {
        const std::string& id = server.device_node_id;
        const HomePeerPresses pressed = take_home_peer_presses(document(), id);
        if (pressed.rename_to) {
            run_relay_admin(server, kHomePeerRename, pressed.rename_to,
                            home_peer_control(kHomePeerRenamePress, id));
        }
        if (pressed.rename_refused) {
            answer_press(home_peer_control(kHomePeerRenamePress, id),
                         admin_press_refused(server.label, kHomePeerRename, kHomePeerNameRule));
        }
        // Cancel is handled before remove. A cancel and a remove in the same turn therefore clear
        // the pending mark and then set it again with a fresh warning.
        if (pressed.cancel_remove) {
            state_.pending_removals.erase(id);
            state_changed();
        }
        if (!pressed.remove) continue;
        // Removal takes two presses: the first marks the id pending and shows a warning, and a
        // second press while it is still pending runs the removal.
        if (state_.pending_removals.erase(id) != 0) {
            run_relay_admin(server, kHomePeerRemove, std::nullopt,
                            home_peer_control(kHomePeerRemovePress, id));
        } else {
            state_.pending_removals.insert(id);
            state_.status_message = removal_warning(server.label);
            state_changed();
        }
    }
}

// Called periodically and skipped while a run is going. Retrying pending decommissions comes
// before any status check. If that retry cannot start, nothing else is tried this turn.
void DevicesSyncPane::check_home_peers() {
    if (admin_job_.running()) return;
    if (decommissions_pending() && programs_.privileged) {
        // The retry concerns no one server: it records no status and no contact time.
        if (admin_job_.start(retry_removals_command(programs_.relay_admin, identity_root()),
                             kRelayAdminTimeLimit)) {
            admin_target_.reset();
        }
        return;
    }
    if (state_.home_peers.empty()) return;
    // The modulo keeps the cursor in range as the list changes. With 3 servers, cursors 0, 1, 2, 3
    // pick indexes 0, 1, 2, 0; cursor 5 with 2 servers picks index 1.
    const relay::HomePeerRegistration server =
        state_.home_peers[status_cursor_ % state_.home_peers.size()];
    ++status_cursor_;
    run_relay_admin(server, kHomePeerStatus, std::nullopt);
}

}  // namespace settings::panes::devices_sync
