#pragma once

// The services behind the Updates page: `UpdateBackend` changes and reads the update machinery,
// `RestartService` restarts the machine, and two readers describe the running image. Each has
// the system's implementation (helper programs) and a simulated one (the simulated device);
// the application chooses one set once per run (backend_choice.hpp). Every call may block, so
// the pane calls them on its workers only. Thread-safe: the services hold no state.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os_actions/firmware/firmware.hpp"
#include "panes/updates/update_readers.hpp"

namespace settings::panes::updates {

// A switch the system reports as on or off, or does not report. The numbers are the pane's
// one-byte encoding.
enum class SwitchState : std::uint8_t { Off = 0, On = 1, Unknown = 2 };

inline SwitchState switch_state(bool on) { return on ? SwitchState::On : SwitchState::Off; }
inline std::optional<bool> known(SwitchState state) {
    if (state == SwitchState::Unknown) return std::nullopt;
    return state == SwitchState::On;
}

// Success, or the failure text.
using Done = std::expected<void, std::string>;

struct FirmwareLists {
    std::vector<mirn::os_actions::firmware::FirmwareUpdate> updates;
    std::vector<mirn::os_actions::firmware::FirmwareHistoryEntry> history;
};

inline constexpr std::string_view kScheduleSystem = "System schedule";
inline constexpr std::string_view kScheduleDaily = "Daily";
inline constexpr std::string_view kScheduleWeekly = "Weekly";
bool is_schedule_label(std::string_view label);
// The label the policy's "schedule" entry stands for.
std::string schedule_label_of(const UpdatePolicy& policy);
// The policy action that selects `label` ("schedule-system" ...); none for another text.
std::optional<std::string> schedule_policy_action(std::string_view label);

class UpdateBackend {
  public:
    virtual ~UpdateBackend() = default;

    virtual SwitchState automatic_updates_state() const = 0;
    virtual Done set_automatic_updates(bool enabled) const = 0;
    virtual std::optional<std::string> rollback_target() const = 0;
    virtual Done roll_back() const = 0;
    virtual std::optional<std::string> update_schedule() const = 0;
    virtual Done set_update_schedule(std::string_view label) const = 0;
    virtual SwitchState metered_updates_allowed() const = 0;
    virtual Done set_metered_updates(bool allowed) const = 0;
    virtual Done stage_update() const = 0;
    virtual std::expected<FirmwareLists, std::string> refresh_firmware() const = 0;
};

class RestartService {
  public:
    virtual ~RestartService() = default;
    virtual Done restart_system() const = 0;
};

// The events of one firmware installation, taken without waiting. UI thread only.
class InstallEvents {
  public:
    virtual ~InstallEvents() = default;
    virtual std::optional<mirn::os_actions::firmware::InstallEvent> try_next() = 0;
    // No event is waiting and none will come.
    virtual bool closed() const = 0;
};

// Starts installing the updates; their events, or why nothing started.
using FirmwareInstaller = std::function<std::expected<std::unique_ptr<InstallEvents>, std::string>(
    const std::vector<mirn::os_actions::firmware::FirmwareUpdate>&)>;

// The firmware layer's installation.
std::expected<std::unique_ptr<InstallEvents>, std::string> start_firmware_install(
    const std::vector<mirn::os_actions::firmware::FirmwareUpdate>& updates);

// One chosen set of services.
struct UpdateServices {
    std::shared_ptr<const UpdateBackend> backend;
    std::shared_ptr<const RestartService> restart;
    std::function<OsImageStatus()> os_image;
    std::function<UpdateDiagnostics(const std::optional<std::string>&)> diagnostics;
    FirmwareInstaller install_firmware = start_firmware_install;
    // Why no change of the update machinery can be made here, none when changes can be tried.
    // Blocks: workers only.
    std::function<std::optional<std::string>()> changes_unavailable = [] {
        return std::optional<std::string>();
    };
};

// The firmware refresh both backends share: metadata, then the update list, then the history;
// the first failure ends it.
std::expected<FirmwareLists, std::string> refresh_firmware_lists();

}  // namespace settings::panes::updates
