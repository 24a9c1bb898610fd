/*
 * Caps a choice parameter's list at kMaxParamChoices before setting it, keeping the first entries
 * in their order.
 */
#include "resources/param_choices.hpp"

#include <algorithm>
#include <utility>

namespace settings::actions {

namespace ma = mirn::actions;

ma::ActionParam set_param_choices(ma::ActionParam param, std::vector<std::string> choices) {
    // E.g. 200 live choices become the first 128; shorter lists pass through whole.
    if (choices.size() > kMaxParamChoices) choices.resize(kMaxParamChoices);
    return std::move(param).with_choices(std::move(choices));
}

ma::ActionParam set_param_choices(ma::ActionParam param,
                                  std::span<const std::string_view> choices) {
    // `first` takes a prefix view without copying, so only the kept texts are copied into strings.
    const auto kept = choices.first(std::min(choices.size(), kMaxParamChoices));
    return std::move(param).with_choices(std::vector<std::string>(kept.begin(), kept.end()));
}

}  // namespace settings::actions
