#pragma once

// The texts the Users pane answers and shows.

#include <string_view>

namespace settings::panes::users::msg {

inline constexpr std::string_view updated = "User account updated.";
inline constexpr std::string_view stale = "Ignored a stale user-management command.";
inline constexpr std::string_view user_gone = "User account is no longer available.";
inline constexpr std::string_view no_identity_store = "identity store is unavailable";
inline constexpr std::string_view window_closing = "the settings window is closing";

}  // namespace settings::panes::users::msg
