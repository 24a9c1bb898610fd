#pragma once

// What the Updates section offers to automation, after its "open" action: the automatic-updates
// switch, five fixed operations, the rollback review (a navigation), the schedule pick and the
// metered-network switch, all carried by "settings.update-operation". Nothing is read from the
// device: the resource is the same on every machine.

#include <optional>
#include <string>
#include <string_view>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::updates {

inline constexpr std::string_view kAutomaticAction = "automatic";
inline constexpr std::string_view kCheckAction = "check";
inline constexpr std::string_view kRestartAction = "restart";
inline constexpr std::string_view kRollbackAction = "rollback";
inline constexpr std::string_view kRefreshFirmwareAction = "refresh-firmware";
inline constexpr std::string_view kInstallFirmwareAction = "install-firmware";
inline constexpr std::string_view kReviewRollbackAction = "review-rollback";
inline constexpr std::string_view kScheduleAction = "schedule";
inline constexpr std::string_view kMeteredAction = "metered";

// Adds the section's actions, in order, to its resource.
void add_updates_actions(mirn::actions::Resource& resource);
// The pane table's catalogue.
void updates_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);
// The section's resource, "open" first.
mirn::actions::Resource updates_resource();

// {"value": b} for "automatic" and "metered"; none for an id the resource does not have.
std::optional<mirn::actions::ActionBinding<bool>> updates_switch_binding(
    std::string_view action_id);
// {"choice": s} for "schedule".
std::optional<mirn::actions::ActionBinding<std::string>> update_schedule_binding();
// The argument-free binding of that action.
std::optional<mirn::actions::ActionBinding<mirn::actions::Unit>> updates_action_binding(
    std::string_view action_id);

}  // namespace settings::panes::updates
