/*
 * Keeps every text the Updates pane uses, in two kinds. Completions are short lower-case phrases
 * sent back as the outcome of a requested operation. Notices are full sentences shown on the page.
 * Names ending in "Prefix" are never shown alone: with() joins them to a reason. For example,
 * with(kCheckFailedPrefix, "worker stopped") gives "Updates could not be checked: worker stopped".
 */
#pragma once

// The Updates pane's notices for the person and the completion messages of its operations.

#include <string>
#include <string_view>

namespace settings::panes::updates::msg {

// Uses the single ellipsis character rather than three dots.
inline constexpr std::string_view kReadingStatus = "Reading the update status\u2026";
// Why no worker could take a job.
inline constexpr std::string_view kWindowClosing = "the settings window is closing";

// Completions.
inline constexpr std::string_view kCheckFinished = "update check finished";
// Answered when the check job's failure handler left an empty result instead of a check outcome.
inline constexpr std::string_view kCheckWorkerStopped = "update check worker stopped";
inline constexpr std::string_view kCheckAlreadyRunning = "an update check is already running";
inline constexpr std::string_view kCheckWorkerFailed = "update check worker could not start";
// Answered on a successful refresh, when the page's notice is cleared rather than set.
inline constexpr std::string_view kFirmwareRefreshed = "firmware metadata refreshed";
inline constexpr std::string_view kFirmwareBusy = "firmware work is already in progress";
inline constexpr std::string_view kRefreshWorkerFailed = "firmware refresh worker could not start";
// Becomes the refresh failure text in both firmware lists and, after kRefreshFailedPrefix, the
// notice.
inline constexpr std::string_view kRefreshWorkerStopped = "firmware refresh worker stopped";
// Answered alongside whichever of the two finished notices restart_required picks.
inline constexpr std::string_view kInstallFinished = "firmware installation finished";
inline constexpr std::string_view kRestartAccepted = "restart command accepted by the system";
inline constexpr std::string_view kAutoAlready = "automatic-update timer was already selected";
inline constexpr std::string_view kAutoChanged = "automatic-update timer changed";
inline constexpr std::string_view kAutoRefused =
    "the system did not accept the automatic-update timer change";
inline constexpr std::string_view kScheduleAlready = "update schedule was already selected";
inline constexpr std::string_view kScheduleUnsupported = "unsupported update schedule";
inline constexpr std::string_view kScheduleChanged = "update schedule changed";
inline constexpr std::string_view kScheduleRefused =
    "the system did not accept the update schedule change";
inline constexpr std::string_view kScheduleUnavailable =
    "update schedule is unavailable on this machine";
inline constexpr std::string_view kMeteredAlready = "metered-network policy was already selected";
inline constexpr std::string_view kMeteredChanged = "metered-network policy changed";
inline constexpr std::string_view kMeteredRefused =
    "the system did not accept the metered-network policy change";
inline constexpr std::string_view kMeteredUnavailable =
    "metered-network policy is unavailable on this machine";
inline constexpr std::string_view kReviewOpened = "rollback details opened";
inline constexpr std::string_view kRollbackSelected =
    "previous system image selected for next boot";
inline constexpr std::string_view kWorkerStopped = "the update worker could not start";

// Notices.
inline constexpr std::string_view kWorkerFailedPrefix = "The update worker could not start: ";
// Followed by the check's error, by "worker stopped", or by the reason of a status problem read
// after the check.
inline constexpr std::string_view kCheckFailedPrefix = "Updates could not be checked: ";
// What a check that went through found, said under its button.
inline constexpr std::string_view kCheckedStaged =
    "Checked for updates: an update is staged and applies on restart.";
// Shown after a check with a readable status that reports nothing staged.
inline constexpr std::string_view kCheckedUpToDate = "Checked for updates: your system is up to date.";
// Said under the restart button once the system took the restart.
inline constexpr std::string_view kRestarting = "The system accepted the restart and restarts now.";
// Followed by the refresh error or by kRefreshWorkerStopped.
inline constexpr std::string_view kRefreshFailedPrefix =
    "Firmware metadata could not be refreshed: ";
// Followed by the installer's failure message or by kInstallNoResult.
inline constexpr std::string_view kInstallFailedPrefix = "Firmware installation failed: ";
inline constexpr std::string_view kInstallStartFailedPrefix =
    "Firmware upgrades could not be installed: ";
inline constexpr std::string_view kFirmwareBusyNotice = "Firmware work is already in progress";
inline constexpr std::string_view kInstallDoneRestart =
    "Firmware installation finished. Restart to activate the update.";
inline constexpr std::string_view kInstallDone = "Firmware installation finished successfully.";
// The reason given when the install stream closes without a finished or failed event.
inline constexpr std::string_view kInstallNoResult = "the installation ended without a result";
inline constexpr std::string_view kRestartFailedPrefix =
    "Restarting into the staged update failed: ";
inline constexpr std::string_view kAutoFailedPrefix = "Automatic updates could not be changed: ";
inline constexpr std::string_view kScheduleFailedPrefix =
    "Download schedule could not be changed: ";
inline constexpr std::string_view kMeteredFailedPrefix =
    "Metered-network policy could not be changed: ";
inline constexpr std::string_view kRollbackFailedPrefix = "Rolling back failed: ";
inline constexpr std::string_view kRollbackDone =
    "Done. The previous image is what this machine will boot next. Restart when you are ready "
    "\u2014 nothing has been removed, so this is reversible.";
// Starts with a full stop, so it can close a sentence that has none of its own.
inline constexpr std::string_view kNotAccepted = ". The system did not accept the change.";

// Plain concatenation with no separator, so each prefix carries its own ": ".
inline std::string with(std::string_view prefix, std::string_view text) {
    return std::string(prefix) + std::string(text);
}

}  // namespace settings::panes::updates::msg
