#pragma once

// The Devices & Sync page: a pure function of the pane's state. Switches and lists carry the
// section's actions; buttons write their entry in the control document.

#include <string>
#include <variant>
#include <vector>

#include "collab/document.hpp"
#include "panes/device_mesh/mesh_state.hpp"
#include "toolkit-bindings/widget.hpp"

namespace settings::device_mesh {

inline constexpr std::string_view role_control = "device_mesh.role";
inline constexpr std::string_view replication_control = "device_mesh.replication";
inline constexpr std::string_view approve_personal_device = "device_mesh.approve_personal_device";
inline constexpr std::string_view approve_enrollment = "device_mesh.approve_enrollment";

// The value a control shows, under its document entry.
struct ControlValue {
    std::string key;
    std::variant<bool, std::string> value;
};

// Every control entry the page reads, with the state's value.
std::vector<ControlValue> control_values(const MeshState& state);

// The capability row's description for the present state.
std::string capability_description(const MeshState& state, ContinuityCapability capability);

toolkit::WidgetBox device_mesh_view(const MeshState& state, mirn::collab::Document& document);

}  // namespace settings::device_mesh
