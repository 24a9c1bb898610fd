#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "os_actions/error.hpp"

// Companion tools the settings open for work that lives elsewhere.
namespace mirn::os_actions::tool_intent {

// The workspace tool at one of its views: 0 overview, 1 files, 2 access, 3 app rules.
struct WorkspaceTool {
    std::uint8_t view = 0;
};
struct IdentityBackupTool {};
struct DisksTool {};
struct BackupsTool {};
// The VPN companion, at one connection when named.
struct VpnCompanion {
    std::optional<std::string> connection;
};

using ToolIntent =
    std::variant<WorkspaceTool, IdentityBackupTool, DisksTool, BackupsTool, VpnCompanion>;

// Starts the tool's program, found on $PATH, and does not wait for it.
std::expected<void, Error> open_tool(const ToolIntent& intent);
// As above, searching the folders of `search_path` (colon-separated, as $PATH).
std::expected<void, Error> open_tool(const ToolIntent& intent, std::string_view search_path);

}  // namespace mirn::os_actions::tool_intent
