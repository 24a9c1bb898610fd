#pragma once

#include <span>
#include <string>

#include "actions/resource.hpp"

namespace mirn::ui::host {

// A resource as JSON:
//   {"id":"settings.root","kind":"settings.root","label":"Settings","actions":[
//     {"id":"open","label":"Open","description":"...","kind":2,
//      "operation":"settings.open-pane","input":{...},"destructive":false,
//      "privileged":false}],"children":[...]}
// "input" is the action's input schema; "operation" is null for an action that names none.
std::string resource_json(const actions::Resource& resource);
// The resources as a JSON array, in order.
std::string resources_json(std::span<const actions::Resource> resources);

}  // namespace mirn::ui::host
