#pragma once

// Filling a choice parameter from a list, which may come from live data of any length.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_param.hpp"

namespace settings::actions {

// A choice parameter offers at most this many choices; the rest of a longer list is left out.
inline constexpr std::size_t kMaxParamChoices = 128;

// The parameter with its choice list replaced by the first kMaxParamChoices texts, in order.
mirn::actions::ActionParam set_param_choices(mirn::actions::ActionParam param,
                                             std::vector<std::string> choices);
mirn::actions::ActionParam set_param_choices(mirn::actions::ActionParam param,
                                             std::span<const std::string_view> choices);

}  // namespace settings::actions
