#pragma once

// What the Devices & Sync section offers to automation: the role and replication choices, the
// four relay services, the ten continuity switches, and one item per known workspace. Nothing
// is cached: every build reads the workspace state again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::string_view kWorkspaceItemKind = "settings.device-mesh-workspace";
inline constexpr std::size_t kMaxWorkspaceItems = 256;

std::string workspace_item_id(std::uint64_t id);

// The section's own actions, then its workspace items.
void add_device_mesh_catalogue(mirn::actions::Resource& resource);
void device_mesh_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs&);
mirn::actions::Resource device_mesh_resource();

std::optional<mirn::actions::ActionBinding<bool>> device_mesh_switch_binding(
    std::string_view action_id);
std::optional<mirn::actions::ActionBinding<std::string>> device_mesh_choice_binding(
    std::string_view action_id);
std::optional<mirn::actions::ActionBinding<bool>> workspace_availability_binding(std::uint64_t id);

}  // namespace settings::panes::devices_sync
