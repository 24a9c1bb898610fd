/*
 * Validates update operations before the executor hands them to the Updates pane. Only a schedule
 * change is checked, against the three offered labels.
 */
#include "panes/updates/update_checks.hpp"

#include <algorithm>
#include <array>

namespace settings {

namespace {

// These are the same texts as the schedule labels in update_backend.hpp. A schedule added there
// must be added here too, or its operation is refused.
constexpr std::array<std::string_view, 3> kOfferedSchedules = {"System schedule", "Daily",
                                                               "Weekly"};

}  // namespace

Refusal check_update(const actions::UpdateOperation& operation) {
    if (const auto* schedule = std::get_if<actions::update::SetSchedule>(&operation)) {
        return refuse_unless(
            std::ranges::find(kOfferedSchedules, schedule->schedule) != kOfferedSchedules.end(),
            executor_message::kUnsupportedSchedule);
    }
    // Operations other than SetSchedule are never refused here.
    return std::nullopt;
}

std::span<const PaneOperation> updates_owned_operations() {
    return one_operation<
        actions::UpdateOperation,
        &operation_run::checked_hand_off<actions::UpdateOperation, &check_update>>();
}

}  // namespace settings
