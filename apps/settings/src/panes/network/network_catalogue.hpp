#pragma once

// What the Network section offers to automation: the Wi-Fi switch and ten fixed actions. The
// section has no items.

#include <optional>
#include <string_view>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::network {

inline constexpr std::string_view kWifiAction = "wifi";

// The Wi-Fi switch, then the ten fixed actions in table order.
void add_network_catalogue(mirn::actions::Resource& resource);
// The pane table's catalogue.
void network_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);
// The section's resource, "open" first.
mirn::actions::Resource network_resource();
// The switch binding of that action of a freshly built section resource; none when the
// resource has no such action.
std::optional<mirn::actions::ActionBinding<bool>> network_switch_binding(std::string_view action_id);

}  // namespace settings::panes::network
