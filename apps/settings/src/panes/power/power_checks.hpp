#pragma once

// The checks a power operation passes before the executor hands it to the Power pane: the
// labels must be ones the pane offers, and a charge limit one the battery supports.

#include <span>
#include <string_view>

#include "panes/power/power_access.hpp"
#include "panes/kit/operation_refusal.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"
#include "power_labels/power_labels.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view charge_cap_unavailable = power_refusal::charge_cap_unavailable;
inline constexpr std::string_view unsupported_profile = power_refusal::unsupported_profile;
inline constexpr std::string_view unsupported_blank = power_refusal::unsupported_blank;
inline constexpr std::string_view unsupported_lock = power_refusal::unsupported_lock;
inline constexpr std::string_view unsupported_suspend = power_refusal::unsupported_suspend;
inline constexpr std::string_view unsupported_profile_timeout =
    power_refusal::unsupported_profile_timeout;
inline constexpr std::string_view unsupported_power_action =
    power_refusal::unsupported_power_action;
}  // namespace executor_message

Refusal check_power(const actions::PowerOperation& operation, const PowerAccess& device);

// The Power pane's operation types: checked, then handed to its sync.
std::span<const PaneOperation> power_owned_operations();

}  // namespace settings
