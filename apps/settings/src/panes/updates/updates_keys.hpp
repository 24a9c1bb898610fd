#pragma once

// The Updates pane's entries in the control document: six presses and three values.

#include <array>
#include <string_view>

namespace settings::panes::updates {

inline constexpr std::string_view check_key = "updates.check";
inline constexpr std::string_view restart_key = "updates.restart";
inline constexpr std::string_view rollback_key = "updates.rollback";
inline constexpr std::string_view rollback_confirm_key = "updates.rollback.confirm";
inline constexpr std::string_view firmware_refresh_key = "updates.firmware.refresh";
inline constexpr std::string_view firmware_install_key = "updates.firmware.install";
inline constexpr std::string_view auto_key = "updates.auto";
inline constexpr std::string_view schedule_key = "updates.schedule";
inline constexpr std::string_view metered_key = "updates.metered";

inline constexpr std::array<std::string_view, 6> trigger_keys = {
    check_key,           restart_key, rollback_key, rollback_confirm_key, firmware_refresh_key,
    firmware_install_key};

}  // namespace settings::panes::updates
