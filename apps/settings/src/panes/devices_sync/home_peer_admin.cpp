// The pane's administration of its registered home servers: one relay-program run at a time,
// started by the periodic check, a rename or a removal, and read at a later turn.

#include <chrono>
#include <utility>

#include "panes/devices_sync/device_mesh_pane.hpp"
#include "panes/devices_sync/home_peer_controls.hpp"
#include "panes/devices_sync/home_peers.hpp"
#include "device_fleet/identity_root.hpp"
#include "panes/devices_sync/relay_admin.hpp"

namespace settings::panes::devices_sync {

using mirn::device_fleet::identity_root;
namespace {

namespace relay = mirn::relay_protocol;

constexpr std::string_view kNotStarted = "Offline \u00b7 not checked while the window closes";

}  // namespace

void DevicesSyncPane::run_relay_admin(const relay::HomePeerRegistration& server,
                                     std::string_view subcommand,
                                     std::optional<std::string> label) {
    if (admin_job_.running()) {
        // The person's latest rename or removal waits for the slot instead of being lost.
        if (subcommand != kHomePeerStatus) {
            waiting_admin_ = AdminRequest{server, std::string(subcommand), std::move(label)};
        }
        return;
    }
    const std::string& id = server.device_node_id;
    if (!programs_.privileged && subcommand != kHomePeerStatus) {
        // A rename or a removal changes the person's real server, which a simulated device
        // (the demo, tests) never reaches; its status is only read.
        state_.status_message = "Not changed: " + std::string(kSimulatedDeviceChangesNothing);
        state_changed();
        return;
    }
    if (!valid_registration_ids(server)) {
        state_.peer_status[id] = std::string(kInvalidIdentityStatus);
    } else if (admin_job_.start(relay_admin_command(programs_.relay_admin, subcommand,
                                                    identity_root(), server, label),
                                kRelayAdminTimeLimit)) {
        admin_target_ = id;
        state_.peer_status[id] = std::string(kConnectingStatus);
    } else {
        state_.peer_status[id] = std::string(kNotStarted);
    }
    state_changed();
}

void DevicesSyncPane::poll_admin_job() {
    auto outcome = admin_job_.poll();
    if (!outcome) return;
    record_admin_run(state_, std::exchange(admin_target_, std::nullopt), *outcome,
                     std::chrono::system_clock::now());
    state_changed();
    if (auto waiting = std::exchange(waiting_admin_, std::nullopt)) {
        run_relay_admin(waiting->server, waiting->subcommand, std::move(waiting->label));
    }
}

void DevicesSyncPane::handle_home_peer_presses() {
    const auto servers = state_.home_peers;
    for (const relay::HomePeerRegistration& server : servers) {
        const std::string& id = server.device_node_id;
        const HomePeerPresses pressed = take_home_peer_presses(document(), id);
        if (pressed.rename_to) run_relay_admin(server, kHomePeerRename, pressed.rename_to);
        if (pressed.cancel_remove) {
            state_.pending_removals.erase(id);
            state_changed();
        }
        if (!pressed.remove) continue;
        if (state_.pending_removals.erase(id) != 0) {
            run_relay_admin(server, kHomePeerRemove, std::nullopt);
        } else {
            state_.pending_removals.insert(id);
            state_.status_message = removal_warning(server.label);
            state_changed();
        }
    }
}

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
    const relay::HomePeerRegistration server =
        state_.home_peers[status_cursor_ % state_.home_peers.size()];
    ++status_cursor_;
    run_relay_admin(server, kHomePeerStatus, std::nullopt);
}

}  // namespace settings::panes::devices_sync
