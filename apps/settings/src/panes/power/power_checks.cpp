/*
 * Checks each power operation before the executor hands it on, returning a Refusal with the
 * message to show, or none when the operation may proceed. check_power visits the operation with
 * one lambda per kind: labels are tested against the parsers the Power page uses, and a charge
 * limit against the percentages the device reports. power_owned_operations registers the single
 * PowerOperation type, pairing check_power with asks_charge_control and a binding to the live
 * PowerAccess.
 */
#include "panes/power/power_checks.hpp"

#include <algorithm>

#include "panes/power/power_outcomes.hpp"
#include "preferences/overloaded.hpp"

namespace settings {

namespace {

namespace msg = executor_message;
namespace act = actions;

// The lid, power-key and critical-battery kinds share this test: the action word must map to a
// power_action_index.
Refusal check_power_action(std::string_view action) {
    return refuse_unless(power_action_index(action).has_value(), msg::kUnsupportedPowerAction);
}

}  // namespace

Refusal check_power(const act::PowerOperation& operation, const PowerAccess& device) {
    return std::visit(
        Overloaded{
            [&](const act::power::SetChargeLimit& op) -> Refusal {
                // A cap that could not be read is refused as one the device lacks; the page
                // says why it could not be read.
                auto limits = device.charge_limits();
                // limits must be readable, must hold a capability list, and that list must contain
                // the exact percent. With supported {80, 100}, a request for 90 is refused just
                // like an unreadable cap.
                return refuse_unless(limits && *limits && std::ranges::find(**limits, op.percent) !=
                                                              (*limits)->end(),
                                     msg::kChargeCapUnavailable);
            },
            [](const act::power::SetProfile& op) {
                return refuse_unless(power_profile_from_label(op.profile).has_value(),
                                     msg::kUnsupportedProfile);
            },
            [](const act::power::SetAutoSuspend&) -> Refusal { return std::nullopt; },
            [](const act::power::SetBlankTimeout& op) {
                return refuse_unless(idle_minutes_from_label(op.label).has_value(),
                                     msg::kUnsupportedBlank);
            },
            [](const act::power::SetLockTimeout& op) {
                return refuse_unless(idle_minutes_from_label(op.label).has_value(),
                                     msg::kUnsupportedLock);
            },
            [](const act::power::SetSuspendTimeout& op) -> Refusal {
                // The minutes label is tested first, so a request with both a bad label and a bad
                // profile word gets kUnsupportedSuspend.
                if (!suspend_minutes_from_label(op.label)) return refuse(msg::kUnsupportedSuspend);
                const auto words = suspend_profile_words();
                return refuse_unless(std::ranges::find(words, op.profile) != words.end(),
                                     msg::kUnsupportedProfileTimeout);
            },
            [](const act::power::SetLidAction& op) { return check_power_action(op.action); },
            [](const act::power::SetPowerKeyAction& op) { return check_power_action(op.action); },
            [](const act::power::SetCriticalAction& op) { return check_power_action(op.action); },
        },
        operation);
}

namespace {

// The predicate handed to checked_hand_off; it is true only for SetChargeLimit.
bool asks_charge_control(const act::PowerOperation& operation) {
    return std::holds_alternative<act::power::SetChargeLimit>(operation);
}

}  // namespace

// One table entry: the operation type, its checked hand-off, and the access bound to the live
// device.
std::span<const PaneOperation> power_owned_operations() {
    return one_operation<actions::PowerOperation,
                         &operation_run::checked_hand_off<actions::PowerOperation, &check_power,
                                                          &asks_charge_control>,
                         &bind_live_access<PowerAccess, &live_power_access>>();
}

}  // namespace settings
