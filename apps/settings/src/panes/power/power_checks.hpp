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
inline constexpr std::string_view kChargeCapUnavailable = power_refusal::kChargeCapUnavailable;
inline constexpr std::string_view kUnsupportedProfile = power_refusal::kUnsupportedProfile;
inline constexpr std::string_view kUnsupportedBlank = power_refusal::kUnsupportedBlank;
inline constexpr std::string_view kUnsupportedLock = power_refusal::kUnsupportedLock;
inline constexpr std::string_view kUnsupportedSuspend = power_refusal::kUnsupportedSuspend;
inline constexpr std::string_view kUnsupportedProfileTimeout =
    power_refusal::kUnsupportedProfileTimeout;
inline constexpr std::string_view kUnsupportedPowerAction =
    power_refusal::kUnsupportedPowerAction;
}  // namespace executor_message

Refusal check_power(const actions::PowerOperation& operation, const PowerAccess& device);

// The Power pane's operation types: checked, then handed to its sync.
std::span<const PaneOperation> power_owned_operations();

}  // namespace settings
