#pragma once

// The Updates pane's entries in the control document: six presses and three values.

#include <array>
#include <string_view>

namespace settings::panes::updates {

inline constexpr std::string_view kCheckKey = "updates.check";
inline constexpr std::string_view kRestartKey = "updates.restart";
inline constexpr std::string_view kRollbackKey = "updates.rollback";
inline constexpr std::string_view kRollbackConfirmKey = "updates.rollback.confirm";
inline constexpr std::string_view kFirmwareRefreshKey = "updates.firmware.refresh";
inline constexpr std::string_view kFirmwareInstallKey = "updates.firmware.install";
inline constexpr std::string_view kAutoKey = "updates.auto";
inline constexpr std::string_view kScheduleKey = "updates.schedule";
inline constexpr std::string_view kMeteredKey = "updates.metered";

// The rollback card's buttons: "Roll back…", and the question it opens.
inline constexpr std::string_view kRollbackControl = "settings.updates.rollback";
inline constexpr std::string_view kRollbackConfirmControl = "settings.updates.rollback.confirm";
// The buttons whose press is answered right under them.
inline constexpr std::string_view kCheckControl = "settings.updates.check";
inline constexpr std::string_view kRestartControl = "settings.updates.restart";
inline constexpr std::string_view kFirmwareRestartControl = "settings.updates.firmware.restart";
inline constexpr std::string_view kFirmwareRefreshControl = "settings.updates.firmware.refresh";
inline constexpr std::string_view kFirmwareInstallControl = "settings.updates.firmware.install";

inline constexpr std::array<std::string_view, 6> kTriggerKeys = {
    kCheckKey,           kRestartKey, kRollbackKey, kRollbackConfirmKey, kFirmwareRefreshKey,
    kFirmwareInstallKey};

}  // namespace settings::panes::updates
