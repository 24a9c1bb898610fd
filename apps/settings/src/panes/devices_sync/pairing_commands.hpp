#pragma once

// The command lines of nearby discovery and of the privileged approval, and the texts the
// pairing road shows. Every value is one argument; nothing passes through a shell.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bounded_command/command.hpp"
#include "panes/devices_sync/mesh_programs.hpp"
#include "panes/devices_sync/pair_candidate.hpp"
#include "panes/devices_sync/workspaces.hpp"
#include "relay_protocol/relay_config.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::chrono::seconds kDiscoveryTimeLimit{30};
inline constexpr std::chrono::seconds kApprovalTimeLimit{600};

inline constexpr std::string_view kInvalidDiscoveryAnswer =
    "Nearby discovery returned an invalid identity";

mirn::bounded_command::Command discovery_command(const MeshPrograms& programs, PairingKind kind);

// The workspaces a new home server keeps: the relay's bindings in configuration order, else the
// workspaces this device knows in list order.
std::vector<std::uint64_t> approval_workspace_ids(const mirn::relay_protocol::RelayConfig& config,
                                                  const std::vector<WorkspaceEntry>& workspaces);

mirn::bounded_command::Command home_server_approval_command(
    const MeshPrograms& programs, const std::filesystem::path& identity_root,
    const PairCandidate& candidate, const std::vector<std::uint64_t>& workspaces);

mirn::bounded_command::Command personal_device_approval_command(
    const MeshPrograms& programs, const std::filesystem::path& identity_root,
    const std::filesystem::path& identity_dir, const PairCandidate& candidate);

std::string looking_for_message(PairingKind kind);
std::string approving_message(const PairCandidate& candidate);
std::string found_message(const PairCandidate& candidate);
std::string paired_message(PairingKind kind);

}  // namespace settings::panes::devices_sync
