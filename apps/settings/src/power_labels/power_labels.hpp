#pragma once

// The power section's vocabulary: the labels of the power profiles, of the three button and
// battery actions, and of the idle and suspend timeouts. The executor's checks, the Power
// catalogue and the Power pane all read these tables, so a label means the same everywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "os_actions/power/power.hpp"
#include "preferences/device_prefs.hpp"

namespace settings {

// Why a power operation is refused before it reaches the pane.
namespace power_refusal {
inline constexpr std::string_view kChargeCapUnavailable =
    "battery charge-cap control is unavailable on this device";
inline constexpr std::string_view kUnsupportedProfile = "unsupported power profile";
inline constexpr std::string_view kUnsupportedBlank = "unsupported screen blank timeout";
inline constexpr std::string_view kUnsupportedLock = "unsupported automatic lock timeout";
inline constexpr std::string_view kUnsupportedSuspend = "unsupported suspend timeout";
inline constexpr std::string_view kUnsupportedProfileTimeout = "unsupported power profile timeout";
inline constexpr std::string_view kUnsupportedPowerAction = "unsupported power action";
}  // namespace power_refusal

// "Power Saver", "Balanced", "Performance"; an unknown value reads "Balanced".
std::string_view power_profile_label(mirn::os_actions::power::PowerProfile profile);
std::optional<mirn::os_actions::power::PowerProfile> power_profile_from_label(
    std::string_view label);
std::span<const std::string_view> power_profile_labels();

// "Suspend", "Lock screen", "Do nothing".
std::string_view power_action_label(PowerAction action);
// The action a label names; none for any other text.
std::optional<PowerAction> power_action_index(std::string_view label);
std::span<const PowerAction> all_power_actions();
std::span<const std::string_view> power_action_labels();

// The blank and lock timeouts: "1 minute" to "30 minutes", then "Never" (0).
std::span<const std::string_view> idle_timeout_labels();
// The automatic suspend and the profiles' timeouts: "5 minutes" to "1 hour", then "Never" (0).
std::span<const std::string_view> suspend_timeout_labels();
// The words that name whose suspend timeout changes: "default", "saver", "balanced",
// "performance".
std::span<const std::string_view> suspend_profile_words();

// The label of a number of minutes, or the table's fallback for a number it does not hold.
std::string_view blank_timeout_label(std::uint32_t minutes);    // "10 minutes"
std::string_view lock_timeout_label(std::uint32_t minutes);     // "5 minutes"
std::string_view suspend_timeout_label(std::uint32_t minutes);  // "15 minutes"
// The minutes of a label of the table; none for any other text.
std::optional<std::uint32_t> idle_minutes_from_label(std::string_view label);
std::optional<std::uint32_t> suspend_minutes_from_label(std::string_view label);

}  // namespace settings
