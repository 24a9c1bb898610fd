#pragma once

// The workspace access state, "state.json" in the settings configuration folder: each
// workspace of the desktop with the capability overrides it holds. Only read here; the desktop
// writes it and enforces what it lists.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "collab_types/caps.hpp"

namespace mirn::collab_types {

// One workspace. Members it does not have are skipped.
struct WsView {
    std::string name;
    std::vector<caps::CapOverride> capabilities;
    bool operator==(const WsView&) const = default;
};

// The whole document. Members it does not have are skipped.
struct TreeView {
    std::vector<WsView> workspaces;
    bool operator==(const TreeView&) const = default;
};

inline auto json_record(std::type_identity<WsView>) {
    using namespace mirn::json;
    return record<WsView>(
        "WsView", field("name", &WsView::name).or_value(std::string()),
        field("capabilities", &WsView::capabilities).or_value(std::vector<caps::CapOverride>()));
}

inline auto json_record(std::type_identity<TreeView>) {
    using namespace mirn::json;
    return record<TreeView>(
        "TreeView", field("workspaces", &TreeView::workspaces).or_value(std::vector<WsView>()));
}

inline constexpr std::string_view kAccessStateFile = "state.json";

// No document: no configuration folder, or a file that is missing, unreadable or not UTF-8.
struct NoAccessDocument {
    bool operator==(const NoAccessDocument&) const = default;
};
// A document that does not parse, with the reader's message; nothing of it is used.
struct AccessParseFailure {
    std::string message;
    bool operator==(const AccessParseFailure&) const = default;
};

using AccessState = std::variant<NoAccessDocument, TreeView, AccessParseFailure>;

// Parses the document's text: one TreeView, nested at most 128 levels, nothing after it.
AccessState parse_access_state(std::string_view text);
// Reads the document at `path`, read whole and without a size limit.
AccessState read_access_state_file(const std::filesystem::path& path);
// The document at `mirn::settings_store::config_path("state.json")`.
AccessState read_access_state();

}  // namespace mirn::collab_types
