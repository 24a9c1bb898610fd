#pragma once

// How a pane's control finds what it is bound to in a section's resource: a switch's action, or
// the item resource of one input source or device-mesh workspace.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"

namespace settings::actions {

inline constexpr std::string_view kInputSourcePrefix = "settings.input-source:";
inline constexpr std::string_view kDeviceMeshWorkspacePrefix = "settings.device-mesh-workspace:";

// The first action of `resource` with that id, bound so that a switch's value b is sent as
// {"value": b}; none when the resource has no such action.
std::optional<mirn::actions::ActionBinding<bool>> switch_binding_by_id(
    const mirn::actions::Resource& resource, std::string_view action_id);

// The same for a choice list, whose text s is sent as {"choice": s}.
std::optional<mirn::actions::ActionBinding<std::string>> choice_binding_by_id(
    const mirn::actions::Resource& resource, std::string_view action_id);

// The first of `children` whose id is an input-source or device-mesh-workspace prefix followed by
// `item_id`; none when no child matches.
std::optional<mirn::actions::Resource> find_item_resource(
    std::vector<mirn::actions::Resource> children, std::string_view item_id);

}  // namespace settings::actions
