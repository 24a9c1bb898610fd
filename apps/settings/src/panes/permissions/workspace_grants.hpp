#pragma once

// The access that applications hold beyond their own workspace, as the privacy page summarises
// it from the workspace access state: grants to applications of files, four device classes and
// network hosts, grouped by workspace and then by application.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab_types/access_state.hpp"

namespace settings::panes::permissions {

enum class GrantCategory : std::uint8_t {
    files = 0,
    camera = 1,
    microphone = 2,
    screen_sharing = 3,
    remote_control = 4,
    network = 5,
};

struct GrantEntry {
    std::string detail;
    std::string category_label;
    std::string expiry_label;
    GrantCategory category = GrantCategory::files;
    bool operator==(const GrantEntry&) const = default;
};

struct AppGrants {
    std::string app_id;
    std::vector<GrantEntry> grants;  // in record order
    bool operator==(const AppGrants&) const = default;
};

struct WorkspaceGrants {
    std::string name;
    std::vector<AppGrants> apps;  // by identifier, byte-wise ascending
    bool operator==(const WorkspaceGrants&) const = default;
};

// The entry the page shows for an override; none for one it does not show (not granted to an
// application, a restriction, or a scope outside the six categories).
std::optional<std::pair<std::string, GrantEntry>> grant_entry(
    const mirn::collab_types::caps::CapOverride& override);

// The workspaces with at least one shown grant, in document order; none when the document is
// missing or does not parse.
std::optional<std::vector<WorkspaceGrants>> workspace_grants(
    const mirn::collab_types::AccessState& state);

// "Workspace" for a name that is empty or only white space; the name as written otherwise.
std::string workspace_title(std::string_view name);
// "3 grants across 1 workspace".
std::string grants_summary(const std::vector<WorkspaceGrants>& workspaces);

}  // namespace settings::panes::permissions
