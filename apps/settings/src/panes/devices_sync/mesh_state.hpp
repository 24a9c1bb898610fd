#pragma once

// The Devices & Sync pane's state and how a device-mesh operation changes it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device_fleet/fleet_check.hpp"
#include "panes/devices_sync/home_peers.hpp"
#include "panes/devices_sync/pair_candidate.hpp"
#include "panes/devices_sync/provenance.hpp"
#include "panes/devices_sync/relay_health.hpp"
#include "panes/devices_sync/workspaces.hpp"
#include "payloads/service_operations.hpp"
#include "preferences/continuity_privacy.hpp"
#include "relay_protocol/relay_config.hpp"

namespace settings::panes::devices_sync {

// The fleet as the runtime's fleet check gives it.
using mirn::device_fleet::FleetCertificateRow;
using mirn::device_fleet::FleetError;
using mirn::device_fleet::fleet_certificate_rows;

inline constexpr std::string_view kRelayConfigPath = "/etc/mirn/relay.toml";
inline constexpr std::string_view kSavedMessage = "Device & Sync settings saved on this device";

struct MeshState {
    mirn::relay_protocol::RelayConfig relay_config;
    std::string status_message;
    // The control whose change was last handed to the policy helper: how the helper is doing
    // with it shows under that control, where the person pressed.
    std::optional<std::string> policy_control;
    std::vector<WorkspaceEntry> workspaces;
    // Why the workspace access state, or the home servers' registrations, did not read.
    std::optional<std::string> workspaces_unreadable;
    std::vector<mirn::relay_protocol::HomePeerRegistration> home_peers;
    std::optional<std::string> home_peers_unreadable;
    std::map<std::string, std::uint64_t> peer_last_seen;
    // Each home server's status line, and the servers whose removal waits for its confirming press.
    std::map<std::string, std::string> peer_status;
    std::set<std::string> pending_removals;
    std::vector<FleetCertificateRow> fleet_rows;
    std::optional<std::string> fleet_error;
    ContinuityPrivacy continuity;
    std::optional<std::filesystem::path> settings_path;
    std::optional<std::string> continuity_error;
    // The switch whose change that save carried: its reason stands under that switch, where the
    // person pressed, not at the card's foot below the switches.
    std::optional<std::string> continuity_error_control;
    RelayHealth relay_health = RelayHealth::Offline;
    std::optional<std::filesystem::path> provenance_path;
    LoadedProvenance provenance;

    // Pairing: the kind the discovery, candidate or approval concerns; a discovery (not an
    // approval) is the job in flight; a pairing job runs; the device discovery found.
    PairingKind pairing_kind = PairingKind::HomeServer;
    bool discovering = false;
    bool pairing_running = false;
    std::optional<PairCandidate> candidate;
    // The pairing road's last message: a home-server pairing shows it on its card for as long
    // as it is still `status_message`.
    std::optional<std::string> pairing_message;
    // Devices whose revocation waits for the confirming press.
    std::set<mirn::user_identity::PublicKey> pending_revocations;
};

// Reads the relay configuration, the workspaces, the fleet and the continuity choices. Never
// fails: every unreadable source gives its default, and the state keeps why.
MeshState load_mesh_state();

// Reads the home servers' registrations again into `state`.
void reload_home_peers(MeshState& state);

// What applying one operation came to.
struct Applied {
    // The operation's failure text; none when it was accepted.
    std::optional<std::string> failure;
    // The continuity control changed, when only that changed: the helper has nothing new to
    // apply, and the pane saves this one change, whose save answers the operation.
    std::optional<AuditEntry> continuity_change;
};

// The failure of a save of the continuity choices, shown on the page and answered.
std::string continuity_not_saved_text(std::string_view error);

// Applies the operation to the working copy, or to the continuity choices (the caller saves
// them).
Applied apply_operation(MeshState& state, const actions::DeviceMeshOperation& operation,
                        std::uint64_t now_secs);

}  // namespace settings::panes::devices_sync
