#pragma once

// The Updates pane's notices for the person and the completion messages of its operations.

#include <string>
#include <string_view>

namespace settings::panes::updates::msg {

inline constexpr std::string_view reading_status = "Reading the update status\u2026";
// Why no worker could take a job.
inline constexpr std::string_view window_closing = "the settings window is closing";

// Completions.
inline constexpr std::string_view check_finished = "update check finished";
inline constexpr std::string_view check_worker_stopped = "update check worker stopped";
inline constexpr std::string_view check_already_running = "an update check is already running";
inline constexpr std::string_view check_worker_failed = "update check worker could not start";
inline constexpr std::string_view firmware_refreshed = "firmware metadata refreshed";
inline constexpr std::string_view firmware_busy = "firmware work is already in progress";
inline constexpr std::string_view refresh_worker_failed = "firmware refresh worker could not start";
inline constexpr std::string_view refresh_worker_stopped = "firmware refresh worker stopped";
inline constexpr std::string_view install_finished = "firmware installation finished";
inline constexpr std::string_view restart_accepted = "restart command accepted by the system";
inline constexpr std::string_view auto_already = "automatic-update timer was already selected";
inline constexpr std::string_view auto_changed = "automatic-update timer changed";
inline constexpr std::string_view auto_refused =
    "the system did not accept the automatic-update timer change";
inline constexpr std::string_view schedule_already = "update schedule was already selected";
inline constexpr std::string_view schedule_unsupported = "unsupported update schedule";
inline constexpr std::string_view schedule_changed = "update schedule changed";
inline constexpr std::string_view schedule_refused =
    "the system did not accept the update schedule change";
inline constexpr std::string_view schedule_unavailable =
    "update schedule is unavailable on this machine";
inline constexpr std::string_view metered_already = "metered-network policy was already selected";
inline constexpr std::string_view metered_changed = "metered-network policy changed";
inline constexpr std::string_view metered_refused =
    "the system did not accept the metered-network policy change";
inline constexpr std::string_view metered_unavailable =
    "metered-network policy is unavailable on this machine";
inline constexpr std::string_view review_opened = "rollback details opened";
inline constexpr std::string_view rollback_selected =
    "previous system image selected for next boot";
inline constexpr std::string_view worker_stopped = "the update worker could not start";

// Notices.
inline constexpr std::string_view worker_failed_prefix = "The update worker could not start: ";
inline constexpr std::string_view check_failed_prefix = "Updates could not be checked: ";
inline constexpr std::string_view refresh_failed_prefix =
    "Firmware metadata could not be refreshed: ";
inline constexpr std::string_view install_failed_prefix = "Firmware installation failed: ";
inline constexpr std::string_view install_start_failed_prefix =
    "Firmware upgrades could not be installed: ";
inline constexpr std::string_view firmware_busy_notice = "Firmware work is already in progress";
inline constexpr std::string_view install_done_restart =
    "Firmware installation finished. Restart to activate the update.";
inline constexpr std::string_view install_done = "Firmware installation finished successfully.";
inline constexpr std::string_view install_no_result = "the installation ended without a result";
inline constexpr std::string_view restart_failed_prefix =
    "Restarting into the staged update failed: ";
inline constexpr std::string_view auto_failed_prefix = "Automatic updates could not be changed: ";
inline constexpr std::string_view schedule_failed_prefix =
    "Download schedule could not be changed: ";
inline constexpr std::string_view metered_failed_prefix =
    "Metered-network policy could not be changed: ";
inline constexpr std::string_view rollback_failed_prefix = "Rolling back failed: ";
inline constexpr std::string_view rollback_done =
    "Done. The previous image is what this machine will boot next. Restart when you are ready "
    "\u2014 nothing has been removed, so this is reversible.";
inline constexpr std::string_view not_accepted = ". The system did not accept the change.";

inline std::string with(std::string_view prefix, std::string_view text) {
    return std::string(prefix) + std::string(text);
}

}  // namespace settings::panes::updates::msg
