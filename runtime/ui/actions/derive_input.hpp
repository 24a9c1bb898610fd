#pragma once

#include <span>
#include <string>
#include <string_view>

#include "actions/action_param.hpp"

namespace mirn::actions {

// The input description of an action: a JSON schema object (as compact text) with one property
// per parameter, in order, and the names of the required ones.
std::string derive_input(std::span<const ActionParam> params, std::string_view description);

}  // namespace mirn::actions
