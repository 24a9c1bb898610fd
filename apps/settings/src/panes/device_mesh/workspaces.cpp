/*
 * Builds the workspace list from the access state file and the relay config. state_entries reads
 * each object in "workspaces". It takes the id from "room" through room_workspace_id, or failing
 * that from a numeric "id", and skips entries with neither. Unnamed entries are called
 * "Workspace". load_workspaces adds config bindings the file lacks and sorts the result.
 */
#include "panes/device_mesh/workspaces.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "json/json.hpp"
#include "lib/json_member.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::device_mesh {
namespace {

// The entries the access state names; none when it cannot be read or has no workspace list.
std::vector<WorkspaceEntry> state_entries(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    auto document = mirn::json::read<mirn::json::Value>(text.str());
    if (!document) return {};
    const mirn::json::Value* list = document->find("workspaces");
    if (list == nullptr || list->as_array() == nullptr) return {};
    std::vector<WorkspaceEntry> entries;
    for (const mirn::json::Value& element : *list->as_array()) {
        if (element.as_object() == nullptr) continue;
        std::optional<std::uint64_t> id;
        // "room" wins over "id". A room that room_workspace_id cannot turn into an id falls
        // through to the numeric field.
        if (auto room = opt_json_str(element.find("room"))) {
            id = mirn_relay_protocol::room_workspace_id(*room);
        }
        if (!id) {
            const mirn::json::Value* number = element.find("id");
            if (number != nullptr && number->as_unsigned() != nullptr) id = *number->as_unsigned();
        }
        if (!id) continue;
        entries.push_back({opt_json_str(element.find("name")).value_or("Workspace"), *id});
    }
    return entries;
}

}  // namespace

std::filesystem::path workspace_state_path() {
    // When no config path resolves, the relative "state.json" in the working directory is used.
    return settings_store::config_path("state.json").value_or("state.json");
}

std::vector<WorkspaceEntry> load_workspaces(const mirn_relay_protocol::RelayConfig& config) {
    std::vector<WorkspaceEntry> entries = state_entries(workspace_state_path());
    for (const auto& binding : config.workspaces) {
        const bool known = std::ranges::any_of(
            entries, [&](const WorkspaceEntry& entry) { return entry.id == binding.id; });
        // A binding with id 7 that the state file does not list is added as "Workspace 7".
        if (!known) entries.push_back({"Workspace " + std::to_string(binding.id), binding.id});
    }
    // Sorts by name, then by id. Two entries both named "Workspace" with ids 9 and 4 come out 4
    // first, so equal names keep a stable order.
    std::ranges::sort(entries, [](const WorkspaceEntry& a, const WorkspaceEntry& b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    return entries;
}

}  // namespace settings::device_mesh
