#include "panes/devices_sync/workspaces.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <expected>

#include "atomic_file/kept_reading.hpp"
#include "atomic_file/safe_read.hpp"
#include "json/json.hpp"
#include "panes/devices_sync/json_member.hpp"
#include "settings_store/settings_path.hpp"

namespace settings::panes::devices_sync {
namespace {

bool by_name_then_id(const WorkspaceEntry& a, const WorkspaceEntry& b) {
    return a.name != b.name ? a.name < b.name : a.id < b.id;
}

std::unexpected<std::string> not_valid(const std::filesystem::path& path, std::string_view why) {
    return std::unexpected(
        fmt::format("{} is not a valid workspace access state: {}", path.string(), why));
}

// The entries the access state names, in order; none when it is not there or has no workspace
// list; why, when it does not read.
std::expected<std::vector<WorkspaceEntry>, std::string> state_entries(
    const std::filesystem::path& path) {
    // Another program writes this file: whatever stands at its place is read within bounds.
    auto text = mirn::atomic_file::read_document(path);
    if (!text) {
        return std::unexpected(
            fmt::format("{} could not be read: {}", path.string(), text.error().reason));
    }
    if (!*text) return {};
    auto document = mirn::json::read<mirn::json::Value>(**text);
    if (!document) return not_valid(path, document.error().message);
    if (document->as_object() == nullptr) return not_valid(path, "it is not an object");
    const mirn::json::Value* list = document->find("workspaces");
    if (list == nullptr) return {};
    if (list->as_array() == nullptr) return not_valid(path, "its workspaces are not a list");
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
    std::ranges::sort(entries, by_name_then_id);
    return entries;
}

}  // namespace

std::optional<std::filesystem::path> workspace_state_path() {
    return mirn::settings_store::config_path("state.json");
}

Workspaces read_workspaces(const mirn::relay_protocol::RelayConfig& config) {
    const auto state = workspace_state_path();
    // The page and the catalogue ask at each opening: another program's document, possibly
    // large, is read and parsed again only when it changed.
    static auto& kept = *new mirn::atomic_file::KeptReading<
        std::expected<std::vector<WorkspaceEntry>, std::string>>;  // see kept_reading.hpp
    Workspaces read;
    if (state) {
        const auto held = kept.get(*state, [&] { return state_entries(*state); });
        if (*held) {
            read.entries = **held;
        } else {
            read.unreadable = held->error();
        }
    }
    std::vector<WorkspaceEntry>& entries = read.entries;
    const std::size_t kept_count = entries.size();
    for (const auto& binding : config.workspaces) {
        const bool known = std::ranges::any_of(
            entries, [&](const WorkspaceEntry& entry) { return entry.id == binding.id; });
        if (!known) entries.push_back({"Workspace " + std::to_string(binding.id), binding.id});
    }
    // The kept entries are in order already: only the configuration's own are sorted in.
    if (entries.size() != kept_count) std::ranges::sort(entries, by_name_then_id);
    return read;
}

std::vector<WorkspaceEntry> load_workspaces(const mirn::relay_protocol::RelayConfig& config) {
    return read_workspaces(config).entries;
}

}  // namespace settings::panes::devices_sync
