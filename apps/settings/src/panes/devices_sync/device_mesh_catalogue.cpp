/*
 * Describes the Devices & Sync actions offered to automation. add_device_mesh_catalogue attaches
 * the role and replication choices and the four service switches. It then adds up to
 * kMaxWorkspaceItems workspace items, each with its own availability switch, and finally the ten
 * continuity switches. Each action's closure encodes a DeviceMeshOperation under the device-mesh
 * command. Every binding lookup rebuilds the whole resource through device_mesh_resource, so each
 * lookup loads the workspaces again.
 */
#include "panes/devices_sync/device_mesh_catalogue.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "panes/devices_sync/workspaces.hpp"
#include "payloads/operation_commands.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace ma = mirn::actions;
namespace op = actions::device_mesh;
using actions::DeviceMeshOperation;

constexpr std::string_view kCommand = actions::command::kDeviceMeshOperation;

struct SwitchEntry {
    std::string_view action;
    std::string_view key;
    std::string_view label;
};

// Here key is the service name that goes into SetService as it stands.
constexpr std::array<SwitchEntry, 4> kServices = {{
    {"inbound-relay", "inbound_relay", "Set inbound relay"},
    {"remote-control", "remote_control_relay", "Set remote-control relay"},
    {"app-serving", "app_serving", "Set app serving"},
    {"compute", "compute", "Set remote compute"},
}};

// These keys carry the "device_mesh." prefix. Each one is stripped before use as a service name,
// so "device_mesh.continuity.clipboard" becomes "continuity.clipboard".
constexpr std::array<SwitchEntry, 10> kContinuity = {{
    {"continuity-enabled", "device_mesh.continuity.enabled", "Continuity on this device"},
    {"continuity-clipboard", "device_mesh.continuity.clipboard", "Continuity clipboard"},
    {"continuity-notifications", "device_mesh.continuity.notifications",
     "Continuity notifications"},
    {"continuity-wifi-settings", "device_mesh.continuity.wifi_settings",
     "Continuity Wi-Fi and settings"},
    {"continuity-media", "device_mesh.continuity.media", "Continuity media"},
    {"continuity-display-input", "device_mesh.continuity.display_input",
     "Continuity display and input"},
    {"continuity-file-transfer", "device_mesh.continuity.file_transfer",
     "Continuity file transfer"},
    {"continuity-realtime-sessions", "device_mesh.continuity.realtime_sessions",
     "Continuity realtime sessions"},
    {"continuity-typed-gamepad", "device_mesh.continuity.typed_gamepad",
     "Continuity typed gamepad forwarding"},
    {"continuity-app-continuations", "device_mesh.continuity.app_continuations",
     "Continuity app continuations"},
}};

// "workspace" gives device-local, device-mesh, workspace. Any other value gives device-local,
// security, device-mesh.
std::vector<std::string> tags(std::string_view last) {
    return {"device-local", std::string(last == "workspace" ? "device-mesh" : "security"),
            std::string(last == "workspace" ? "workspace" : "device-mesh")};
}

std::expected<ma::ActionSpec, ma::ActionError> choice_action(
    std::string_view id, std::string_view label, std::vector<std::string> choices,
    DeviceMeshOperation (*make)(std::string)) {
    auto closure = [make](const ma::ActionArgs& args) {
        // A call without a "choice" argument encodes an empty string for the operation to judge.
        return actions::encode_fixed_operation(make(args.text("choice").value_or("")), kCommand);
    };
    ma::ActionSpec spec = actions::param_action_spec(
        std::string(id), std::string(label), "Choose a value", ma::OperationKind::Effect,
        std::string(kCommand),
        {ma::ActionParam::choice("choice", "Device-local value", std::move(choices))}, closure);
    // Only the role choice is marked destructive. Replication gets the same spec without it.
    if (id == "role") spec = std::move(spec).destructive();
    return std::move(spec).with_contract(actions::operation_contract(tags("security")));
}

std::expected<ma::ActionSpec, ma::ActionError> service_action(const SwitchEntry& entry,
                                                              std::string service) {
    auto closure = [service](const ma::ActionArgs& args) {
        // A missing "value" argument encodes false, which turns the service off.
        const DeviceMeshOperation operation =
            op::SetService{service, args.boolean("value").value_or(false)};
        return actions::encode_fixed_operation(operation, kCommand);
    };
    return actions::effect_param_spec(
        entry.action, entry.label, actions::kSwitchDescription, kCommand,
        ma::ActionParam::boolean("value", "Whether this local service is enabled"), closure,
        tags("security"));
}

ma::Resource workspace_item(const WorkspaceEntry& workspace) {
    const std::uint64_t id = workspace.id;
    // The workspace id is captured by value, so the closure does not depend on the WorkspaceEntry
    // outliving it.
    auto closure = [id](const ma::ActionArgs& args) {
        const DeviceMeshOperation operation =
            op::SetWorkspace{id, args.boolean("value").value_or(false)};
        return actions::encode_fixed_operation(operation, kCommand);
    };
    return ma::Resource(workspace_item_id(id), std::string(kWorkspaceItemKind), workspace.name)
        .with_action(actions::effect_param_spec(
            "set-available", "Set availability on this device", actions::kSwitchDescription,
            kCommand,
            ma::ActionParam::boolean("value", "Whether this workspace is available on this device"),
            closure, tags("workspace")));
}

}  // namespace

std::string workspace_item_id(std::uint64_t id) {
    // The item id is the workspace prefix followed by the decimal id.
    return std::string(actions::kDeviceMeshWorkspacePrefix) + std::to_string(id);
}

void add_device_mesh_catalogue(ma::Resource& resource) {
    // Actions are attached in order: role, replication, services, then workspace children, then
    // continuity switches.
    ma::Resource built =
        std::move(resource)
            .with_action(choice_action(
                "role", "Set device role on this device",
                {"Personal device", "Available while active", "Always-on server"},
                [](std::string text) -> DeviceMeshOperation { return op::SetRole{std::move(text)}; }))
            .with_action(choice_action(
                "replication", "Set local replication policy",
                {"On demand", "Workspace state", "Full workspace copy"},
                [](std::string text) -> DeviceMeshOperation {
                    return op::SetReplication{std::move(text)};
                }));
    for (const SwitchEntry& entry : kServices) {
        built = std::move(built).with_action(service_action(entry, std::string(entry.key)));
    }
    const std::vector<WorkspaceEntry> workspaces =
        load_workspaces(mirn::relay_protocol::RelayConfig::defaults());
    // The list is already sorted by name and id, so only its first 256 entries become items.
    for (std::size_t i = 0; i < std::min(workspaces.size(), kMaxWorkspaceItems); ++i) {
        built = std::move(built).with_child(workspace_item(workspaces[i]));
    }
    constexpr std::string_view kPrefix = "device_mesh.";
    for (const SwitchEntry& entry : kContinuity) {
        std::string_view service = entry.key;
        // Keys without the prefix are used unchanged.
        if (service.starts_with(kPrefix)) service.remove_prefix(kPrefix.size());
        built = std::move(built).with_action(service_action(entry, std::string(service)));
    }
    resource = std::move(built);
}

// The catalogue inputs are ignored; the section builds the same catalogue without them.
void device_mesh_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    add_device_mesh_catalogue(resource);
}

ma::Resource device_mesh_resource() {
    // Starts from the section's open resource and adds the catalogue to it. Each call rebuilds
    // both.
    ma::Resource resource = actions::section_open_resource(Section::DevicesSync);
    add_device_mesh_catalogue(resource);
    return resource;
}

std::optional<ma::ActionBinding<bool>> device_mesh_switch_binding(std::string_view action_id) {
    return actions::switch_binding_by_id(device_mesh_resource(), action_id);
}

std::optional<ma::ActionBinding<std::string>> device_mesh_choice_binding(
    std::string_view action_id) {
    return actions::choice_binding_by_id(device_mesh_resource(), action_id);
}

std::optional<ma::ActionBinding<bool>> workspace_availability_binding(std::uint64_t id) {
    // Looks among the freshly built children for the item matching the decimal id. When none
    // matches, there is no binding.
    auto item = actions::find_item_resource(device_mesh_resource().children(), std::to_string(id));
    if (!item) return std::nullopt;
    // The binding is the item's own "set-available" switch.
    return actions::switch_binding_by_id(*item, "set-available");
}

}  // namespace settings::panes::devices_sync
