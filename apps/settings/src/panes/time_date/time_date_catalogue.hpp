#pragma once

// What Time & Date offers to automation: automatic time, the 24-hour clock and the time zone,
// each an operation the device-local executor applies, and the bindings the page's controls
// are made with.

#include <optional>
#include <string_view>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::time_date {

inline constexpr std::string_view kAutomaticTimeAction = "automatic-time";
inline constexpr std::string_view kHourCycleAction = "24-hour";
inline constexpr std::string_view kTimezoneAction = "timezone";
// The zone an invocation without "choice" sends.
inline constexpr std::string_view kDefaultZoneChoice = "UTC";

// Adds the three actions after "open".
void time_date_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

// The section's resource built afresh, "open" first.
mirn::actions::Resource time_date_resource();

// The action of that id bound for a switch ({"value": b}) or for a zone choice
// ({"choice": s}); none when the resource does not publish it.
std::optional<mirn::actions::ActionBinding<bool>> time_date_switch_binding(
    std::string_view action_id);
std::optional<mirn::actions::ActionBinding<std::string>> time_date_choice_binding(
    std::string_view action_id);

}  // namespace settings::panes::time_date
