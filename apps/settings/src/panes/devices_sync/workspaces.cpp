#include "panes/devices_sync/workspaces.hpp"

#include <algorithm>

#include "atomic_file/safe_read.hpp"
#include "json/json.hpp"
#include "panes/devices_sync/json_member.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes::devices_sync {
namespace {

// The entries the access state names; none when it cannot be read or has no workspace list.
std::vector<WorkspaceEntry> state_entries(const std::filesystem::path& path) {
    // Another program writes this file: whatever stands at its place is read within bounds.
    auto text = mirn::atomic_file::read_document(path);
    if (!text || !*text) return {};
    auto document = mirn::json::read<mirn::json::Value>(**text);
    if (!document) return {};
    const mirn::json::Value* list = document->find("workspaces");
    if (list == nullptr || list->as_array() == nullptr) return {};
    std::vector<WorkspaceEntry> entries;
    for (const mirn::json::Value& element : *list->as_array()) {
        if (element.as_object() == nullptr) continue;
        std::optional<std::uint64_t> id;
        if (auto room = opt_json_str(element.find("room"))) {
            id = mirn::relay_protocol::room_workspace_id(*room);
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

std::optional<std::filesystem::path> workspace_state_path() {
    return mirn::settings_store::config_path("state.json");
}

std::vector<WorkspaceEntry> load_workspaces(const mirn::relay_protocol::RelayConfig& config) {
    const auto state = workspace_state_path();
    std::vector<WorkspaceEntry> entries =
        state ? state_entries(*state) : std::vector<WorkspaceEntry>();
    for (const auto& binding : config.workspaces) {
        const bool known = std::ranges::any_of(
            entries, [&](const WorkspaceEntry& entry) { return entry.id == binding.id; });
        if (!known) entries.push_back({"Workspace " + std::to_string(binding.id), binding.id});
    }
    std::ranges::sort(entries, [](const WorkspaceEntry& a, const WorkspaceEntry& b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    return entries;
}

}  // namespace settings::panes::devices_sync
