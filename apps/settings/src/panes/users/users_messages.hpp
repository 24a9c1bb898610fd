/*
 * Fixed answer texts of the Users pane; the two lower-case ones are refusal reasons, used as error
 * messages when no identity store exists or the account worker no longer takes jobs.
 */
#pragma once

// The texts the Users pane answers and shows.

#include <string_view>

namespace settings::panes::users::msg {

inline constexpr std::string_view kUpdated = "User account updated.";
inline constexpr std::string_view kStale = "Ignored a stale user-management command.";
inline constexpr std::string_view kUserGone = "User account is no longer available.";
inline constexpr std::string_view kNoIdentityStore = "identity store is unavailable";
inline constexpr std::string_view kWindowClosing = "the settings window is closing";

}  // namespace settings::panes::users::msg
