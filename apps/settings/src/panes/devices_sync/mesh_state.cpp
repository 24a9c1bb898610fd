/*
 * Holds the Devices & Sync pane's working state and applies device-mesh operations to it.
 * `load_mesh_state` gathers every source and stores a message or reason instead of failing.
 * `apply_operation` dispatches each operation variant to a handler that edits either the working
 * relay configuration or the continuity choices. A default `Applied` means the change was accepted
 * and is left to the policy helper. A continuity change instead returns an audit entry so the
 * caller saves just that one change.
 */
#include "panes/devices_sync/mesh_state.hpp"

#include <algorithm>

#include "preferences/overloaded.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace relay = mirn::relay_protocol;
namespace op = actions::device_mesh;
using relay::DeviceRole;
using relay::ReplicationPolicy;

// A failure carries only its text, with no continuity change.
Applied fail(std::string_view text) { return Applied{std::string(text), std::nullopt}; }

Applied set_role(MeshState& state, const op::SetRole& request) {
    const auto role = relay::role_from_label(request.role);
    if (!role) return fail("unsupported device role");
    relay::RelayConfig& config = state.relay_config;
    // Choosing the current role changes nothing, so per-binding pinning and replication are kept.
    if (*role == config.role) return {};
    config.role = *role;
    // Every role other than interactive serves: hosting, inbound relay and pinning of each binding
    // all follow that one test.
    const bool serving = *role != DeviceRole::interactive;
    config.hosting = serving;
    config.inbound_relay = serving;
    for (auto& binding : config.workspaces) binding.pinned = serving;
    if (*role == DeviceRole::always_on) {
        // An always-on device with no bindings binds every known workspace as full and pinned. For
        // example, two workspaces give two such bindings.
        if (config.workspaces.empty()) {
            for (const WorkspaceEntry& workspace : state.workspaces) {
                config.workspaces.push_back({ReplicationPolicy::full, {}, workspace.id, true});
            }
        }
        config.full_replication = true;
        // All existing bindings, including ones chosen earlier, switch to full replication.
        for (auto& binding : config.workspaces) binding.replication = ReplicationPolicy::full;
    } else {
        // Leaving always-on clears only the flag; each binding keeps the replication it had.
        config.full_replication = false;
    }
    return {};
}

Applied set_replication(MeshState& state, const op::SetReplication& request) {
    const auto policy = relay::replication_from_label(request.replication);
    if (!policy) return fail("unsupported replication policy");
    // The policy goes to every binding, and the configuration's `full_replication` flag is kept
    // matching it.
    for (auto& binding : state.relay_config.workspaces) binding.replication = *policy;
    state.relay_config.full_replication = *policy == ReplicationPolicy::full;
    return {};
}

}  // namespace

std::string continuity_not_saved_text(std::string_view error) {
    return "Continuity choices were not saved: " + std::string(error);
}

namespace {

Applied set_service(MeshState& state, const op::SetService& request, std::uint64_t now_secs) {
    relay::RelayConfig& config = state.relay_config;
    const std::string& service = request.service;
    // The four relay services change only the relay configuration and return no continuity change,
    // so the helper has something new to apply.
    if (service == "inbound_relay") {
        config.inbound_relay = request.enabled;
    } else if (service == "remote_control_relay") {
        config.remote_control_relay = request.enabled;
    } else if (service == "app_serving") {
        config.app_serving = request.enabled;
    } else if (service == "compute") {
        config.compute = request.enabled;
    } else if (service == "continuity.enabled") {
        state.continuity.enabled = request.enabled;
        // The master switch is audited with no capability.
        push_capped_event(state.continuity.audit, std::nullopt, request.enabled, now_secs);
        return Applied{std::nullopt, AuditEntry{now_secs, std::nullopt, request.enabled}};
    } else if (service.starts_with("continuity.")) {
        const auto capability =
            ContinuityCapability::from_key(std::string_view(service).substr(11));
        if (!capability) return fail("unsupported Continuity capability");
        state.continuity.choice(*capability) = request.enabled;
        push_capped_event(state.continuity.audit, capability, request.enabled, now_secs);
        return Applied{std::nullopt, AuditEntry{now_secs, capability, request.enabled}};
    } else {
        return fail("unsupported device service");
    }
    return {};
}

Applied set_workspace(MeshState& state, const op::SetWorkspace& request) {
    const bool known = std::ranges::any_of(
        state.workspaces, [&](const WorkspaceEntry& entry) { return entry.id == request.id; });
    // The workspace must still be listed on this device even when it is being disabled.
    if (!known) return fail("workspace is no longer available on this device");
    relay::RelayConfig& config = state.relay_config;
    if (!request.enabled) {
        config.remove_workspace(request.id);
        return {};
    }
    const bool bound = std::ranges::any_of(
        config.workspaces, [&](const auto& binding) { return binding.id == request.id; });
    // Enabling a workspace that is already bound leaves its binding unchanged. A new binding
    // starts on-demand and is pinned when the role is not interactive.
    if (!bound) {
        config.workspaces.push_back({ReplicationPolicy::on_demand, {}, request.id,
                                     config.role != DeviceRole::interactive});
    }
    return {};
}

}  // namespace

MeshState load_mesh_state() {
    MeshState state;
    auto loaded = relay::RelayConfig::load(std::string(kRelayConfigPath));
    if (loaded) {
        state.relay_config = std::move(*loaded);
        state.status_message = "Configuration loaded";
    } else if (loaded.error().cause == relay::ConfigError::Cause::not_found) {
        state.status_message = "Not configured on this device";
    } else {
        state.status_message = "Configuration could not be read: " + loaded.error().text;
    }
    // Health is worked out from whichever config was loaded, or from the default, as of now.
    state.relay_health =
        relay_health_state(state.relay_config, std::chrono::system_clock::now());
    // Workspaces are read after the configuration, because reading them takes the config.
    Workspaces workspaces = read_workspaces(state.relay_config);
    state.workspaces = std::move(workspaces.entries);
    state.workspaces_unreadable = std::move(workspaces.unreadable);
    reload_home_peers(state);
    if (auto rows = fleet_certificate_rows()) {
        state.fleet_rows = std::move(*rows);
    } else if (rows.error().kind != FleetError::Kind::not_found) {
        state.fleet_error = rows.error().text;
    }
    state.settings_path = mirn::settings_store::settings_path();
    // Continuity choices are loaded from the settings path found just before.
    state.continuity = load_continuity(state.settings_path);
    state.provenance_path = mirn::settings_store::roaming_provenance::path();
    state.provenance = load_roaming_provenance(state.provenance_path);
    state.peer_last_seen = load_home_peer_health();
    return state;
}

void reload_home_peers(MeshState& state) {
    HomePeers peers = load_home_peers();
    state.home_peers = std::move(peers.registrations);
    // Both fields are replaced, so a reload that succeeds also clears an earlier reason.
    state.home_peers_unreadable = std::move(peers.unreadable);
}

Applied apply_operation(MeshState& state, const actions::DeviceMeshOperation& operation,
                        std::uint64_t now_secs) {
    // Each operation kind goes to its own handler. Only `SetService` needs the time, which it uses
    // for continuity audit entries.
    return std::visit(Overloaded{
                          [&](const op::SetRole& r) { return set_role(state, r); },
                          [&](const op::SetReplication& r) { return set_replication(state, r); },
                          [&](const op::SetService& r) { return set_service(state, r, now_secs); },
                          [&](const op::SetWorkspace& r) { return set_workspace(state, r); },
                      },
                      operation);
}

}  // namespace settings::panes::devices_sync
