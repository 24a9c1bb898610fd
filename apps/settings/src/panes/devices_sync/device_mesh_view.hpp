#pragma once

// The Devices & Sync page: a pure function of the pane's state. Switches and lists carry the
// section's actions; buttons write their entry in the control document.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "collab/document.hpp"
#include "panes/devices_sync/mesh_state.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::string_view kRoleControl = "device_mesh.role";
inline constexpr std::string_view kReplicationControl = "device_mesh.replication";
inline constexpr std::string_view kApprovePersonalDevice = "device_mesh.approve_personal_device";
inline constexpr std::string_view kApproveEnrollment = "device_mesh.approve_enrollment";

// The value a control shows, under its document entry. Presses and typed names are the
// person's: they are written once per pane, never over what the person left there.
struct ControlValue {
    std::string key;
    std::variant<bool, std::string> value;
    bool person_owned = false;
};

// Every control entry the page reads, with the state's value.
std::vector<ControlValue> control_values(const MeshState& state);

// The id of the control whose change asks for the operation.
std::string changed_control(const actions::DeviceMeshOperation& operation);

// A home server's availability text: when it was last reached, else "Checking…".
std::string home_peer_status_text(const MeshState& state, const std::string& device_node_id);

struct HomePeerBadge {
    std::string_view label;
    std::uint8_t tone;
};

// The badge beside a home server's availability text.
HomePeerBadge home_peer_badge(std::string_view status);

// The capability row's description for the present state.
std::string capability_description(const MeshState& state, ContinuityCapability capability);

// What the pairing road says, as the answer to the press of the pairing button of its kind: its
// message while its job runs, and for as long as it is still the pane's latest message.
struct PairingAnswer {
    std::string_view control;
    std::string text;
    bool operator==(const PairingAnswer&) const = default;
};
std::optional<PairingAnswer> pairing_answer(const MeshState& state);
// How the policy helper is doing with the change of a list (the role, the files kept), as the
// answer to that list's choice. A list sits in the control slot, too narrow for it beside it:
// the pane base says it by the list, and keeps it in the window without moving the list.
std::optional<PairingAnswer> list_policy_answer(const MeshState& state);

// `new_status`: the status message changed since the page last showed it, and is brought into
// view wherever it sits; `new_continuity_error` likewise for a continuity save refused since.
mirn::toolkit::WidgetBox device_mesh_view(const MeshState& state, mirn::collab::Document& document,
                                          bool new_status = false,
                                          bool new_continuity_error = false);

}  // namespace settings::panes::devices_sync
