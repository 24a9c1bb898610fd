#pragma once

// The relay's configuration file, as TOML:
//
//   role = "interactive"            # "interactive", "always-on" or "hybrid"
//   inbound_relay = false
//   remote_control_relay = false
//   app_serving = false
//   compute = false
//   hosting = false
//   full_replication = false
//   metrics_dir = "/var/lib/mirn/relay"
//   replication_status_file = "/var/lib/mirn/relay/replication.json"
//
//   [[workspace]]                   # one table per workspace the relay serves, in order
//   id = 12                         # a 64-bit workspace id
//   replication = "on-demand"       # "workspace-only", "on-demand" or "full"
//   pinned = false
//   extra_entries = []              # texts the relay keeps for itself
//
// Every key is optional and takes the default's value. Only the privileged helper writes it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "relay_protocol/device_role.hpp"

namespace mirn::relay_protocol {

struct WorkspaceBinding {
    ReplicationPolicy replication = ReplicationPolicy::on_demand;
    std::vector<std::string> extra_entries{};
    std::uint64_t id = 0;
    bool pinned = false;
    bool operator==(const WorkspaceBinding&) const = default;
};

struct ConfigError {
    enum class Cause : std::uint8_t { not_found, unreadable, invalid };
    Cause cause = Cause::invalid;
    std::string text;
};

struct RelayConfig {
    DeviceRole role = DeviceRole::interactive;
    bool inbound_relay = false;
    bool remote_control_relay = false;
    bool app_serving = false;
    bool compute = false;
    bool hosting = false;
    bool full_replication = false;
    std::filesystem::path metrics_dir = "/var/lib/mirn/relay";
    std::filesystem::path replication_status_file = "/var/lib/mirn/relay/replication.json";
    std::vector<WorkspaceBinding> workspaces;

    static RelayConfig defaults() { return RelayConfig{}; }
    static std::expected<RelayConfig, ConfigError> load(const std::filesystem::path& path);

    void remove_workspace(std::uint64_t id);
    bool operator==(const RelayConfig&) const = default;
};

}  // namespace mirn::relay_protocol
