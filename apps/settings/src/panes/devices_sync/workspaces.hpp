#pragma once

// The workspaces this device knows: those of the workspace access state ("mirn/state.json" in
// the configuration home) and those the relay serves, sorted by name, then id.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "relay_protocol/relay_config.hpp"

namespace settings::panes::devices_sync {

struct WorkspaceEntry {
    std::string name;
    std::uint64_t id = 0;
    bool operator==(const WorkspaceEntry&) const = default;
};

// None when no configuration folder is known: the working folder is never read instead.
std::optional<std::filesystem::path> workspace_state_path();

struct Workspaces {
    std::vector<WorkspaceEntry> entries;
    // Why the access state did not read; none when it read or is not there.
    std::optional<std::string> unreadable;
};

Workspaces read_workspaces(const mirn::relay_protocol::RelayConfig& config);
// The entries alone.
std::vector<WorkspaceEntry> load_workspaces(const mirn::relay_protocol::RelayConfig& config);

}  // namespace settings::panes::devices_sync
