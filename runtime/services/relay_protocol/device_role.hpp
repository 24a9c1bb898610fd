#pragma once

// How this device takes part in the mesh, and how much of a workspace it keeps: each with its
// wire text (the relay configuration and the policy helper) and its label (the page, the
// operations).

#include <cstdint>
#include <optional>
#include <string_view>

namespace mirn::relay_protocol {

enum class DeviceRole : std::uint8_t { interactive, always_on, hybrid };

std::string_view role_wire_text(DeviceRole role);  // "always-on"
std::string_view role_label(DeviceRole role);      // "Always-on server"
std::optional<DeviceRole> role_from_wire_text(std::string_view text);
std::optional<DeviceRole> role_from_label(std::string_view label);

// `other` stands for a policy this program does not know; it is sent and shown as on-demand.
enum class ReplicationPolicy : std::uint8_t { workspace_only, on_demand, full, other };

std::string_view replication_wire_text(ReplicationPolicy policy);  // "workspace-only"
std::string_view replication_label(ReplicationPolicy policy);      // "Workspace state"
// Any text that is not one of the three reads as `other`.
ReplicationPolicy replication_from_wire_text(std::string_view text);
std::optional<ReplicationPolicy> replication_from_label(std::string_view label);

}  // namespace mirn::relay_protocol

#include <string>

namespace mirn::relay_protocol {

// The workspace a relay room serves: rooms are named "workspace-" followed by the id in
// decimal. Any other name yields none.
std::optional<std::uint64_t> room_workspace_id(std::string_view room);

}  // namespace mirn::relay_protocol
