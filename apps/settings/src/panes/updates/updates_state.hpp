#pragma once

// What the Updates page shows, and all it is built from. UI thread only.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os_actions/firmware/firmware.hpp"
#include "panes/updates/update_backend.hpp"
#include "panes/updates/update_readers.hpp"
#include "preferences/device_prefs.hpp"

namespace settings::panes::updates {

template <class T>
using Listed = std::expected<std::vector<T>, std::string>;

struct FirmwareInstallState {
    enum class Phase : std::uint8_t { Idle, Running, Finished };
    Phase phase = Phase::Idle;
    // While Running.
    std::string message;
    std::uint8_t percent = 0;
    // When Finished.
    bool restart_required = false;

    bool operator==(const FirmwareInstallState&) const = default;
};

// Where the page says its notice: under the card whose button or switch the notice answers,
// so that it shows where the person pressed; by the control itself (`notice_control`) for a
// switch or list among others in its card; at the top of the page for what no press caused.
enum class NoticePlace : std::uint8_t { page, software, firmware, details, rollback, control };

struct UpdatesState {
    // The first reading of the system has arrived.
    bool loaded = false;
    OsImageStatus os_image;
    UpdateDiagnostics diagnostics;
    UpdatePrefs prefs;
    SwitchState automatic_state = SwitchState::Unknown;
    SwitchState metered_state = SwitchState::Unknown;
    std::optional<std::string> schedule_label;
    std::optional<std::string> rollback_label;
    // Why no change can be made on this machine; its controls are not offered meanwhile.
    std::optional<std::string> changes_unavailable;
    Listed<mirn::os_actions::firmware::FirmwareUpdate> firmware_updates;
    Listed<mirn::os_actions::firmware::FirmwareHistoryEntry> firmware_history;
    FirmwareInstallState install;
    std::optional<std::string> notice;
    // The notice reports a success.
    bool notice_is_success = false;
    NoticePlace notice_place = NoticePlace::page;
    // The control a notice placed by its control answers (its id on the page).
    std::string_view notice_control;
    bool check_running = false;
    bool firmware_refresh_running = false;
    bool rollback_review_open = false;
    // Set by the first restart request and kept for the page's life: no second restart starts.
    bool restart_requested = false;
    // How that request failed, when it did; later requests are answered with it.
    std::optional<std::string> restart_failure;

    void set_notice(std::optional<std::string> text, bool success = false) {
        notice = std::move(text);
        notice_is_success = success && notice.has_value();
    }
};

}  // namespace settings::panes::updates
