#pragma once

// What the Power section offers to automation: automatic suspend, the power profile, the idle
// delays, the lid, power-key and critical-battery actions, and the battery's charge cap where
// the hardware has one. Each action becomes a "settings.power-operation" that the executor
// checks and hands to the Power pane. Also the bindings through which the pane's controls reach
// these actions. No widgets here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "actions/action_args.hpp"
#include "actions/action_binding.hpp"
#include "actions/action_spec.hpp"
#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::power {

inline constexpr std::string_view kChargeCapActionId = "set-charge-cap";

// The Power section's resource with its actions; "set-charge-cap" only once the last known
// reading (power_listing.hpp) holds a charge capability.
mirn::actions::Resource power_resource();

// The section's catalogue for the pane table: the actions of power_resource, after "open".
void power_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

// "set-charge-cap": one choice "{n}%" per supported limit, in the given order; privileged.
mirn::actions::ActionSpec charge_cap_action(std::span<const std::uint32_t> supported,
                                            std::uint32_t current);

// The percent an invocation of "set-charge-cap" asks for: the "percent" text without its
// trailing "%" signs, read as an unsigned decimal with an optional leading "+"; `current` when
// the argument is absent or reads as anything else.
std::uint32_t charge_cap_percent(const mirn::actions::ActionArgs& args, std::uint32_t current);

// Bindings of the pane's controls; none when the action is absent. The switch and choice
// bindings bind the actions every device offers, so they never read the charge capability.
std::optional<mirn::actions::ActionBinding<bool>> power_switch_binding(std::string_view action_id);
std::optional<mirn::actions::ActionBinding<std::string>> power_choice_binding(
    std::string_view action_id);
std::optional<mirn::actions::ActionBinding<std::string>> charge_limit_binding(
    std::span<const std::uint32_t> supported, std::uint32_t current);

}  // namespace settings::panes::power
