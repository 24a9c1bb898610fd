#pragma once

// The policy the privileged helper applies: the relay configuration's role, workspaces,
// replication and services, with the identity root, as one compact JSON object. The helper is
// always "/usr/libexec/mirn-home-peer-control apply" under "pkexec", the policy on its
// standard input.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "bounded_command/command.hpp"
#include "panes/devices_sync/mesh_programs.hpp"
#include "relay_protocol/relay_config.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::chrono::seconds kHelperTimeLimit{120};
inline constexpr std::string_view kRootNotUsable = "Not saved: the identity folder is not usable";

// The replication policy of the first binding; on-demand without one.
mirn::relay_protocol::ReplicationPolicy replication_policy(
    const mirn::relay_protocol::RelayConfig& config);

// The policy text; none when the root is not valid UTF-8 and so cannot be named in it.
std::expected<std::string, std::string> policy_text(const mirn::relay_protocol::RelayConfig& config,
                                                    const std::filesystem::path& identity_root);

mirn::bounded_command::Command apply_command(const MeshPrograms& programs);

// A helper's output as the page quotes it, one line in words (bounded_text::helper_message); the
// fallback when nothing is left.
std::string command_message(std::string_view bytes, std::string_view fallback);

}  // namespace settings::panes::devices_sync
