#pragma once

// The update services of the simulated device: its "updates" section holds the booted, staged,
// rollback and next available image labels, the update and boot-confirmation timers, the policy
// map, the update service's journal, the release notes address and the restarts asked for. A
// device without the section starts with nothing staged and a rollback image. A restart is only
// recorded there: nothing here runs a program.

#include "panes/updates/update_backend.hpp"

namespace settings::panes::updates {

inline constexpr std::string_view kSimulatedSection = "updates";

class SimulatedUpdateBackend final : public UpdateBackend {
  public:
    SwitchState automatic_updates_state() const override;
    Done set_automatic_updates(bool enabled) const override;
    std::optional<std::string> rollback_target() const override;
    // Swaps the booted and rollback images and drops a staged one.
    Done roll_back() const override;
    std::optional<std::string> update_schedule() const override;
    Done set_update_schedule(std::string_view label) const override;
    SwitchState metered_updates_allowed() const override;
    Done set_metered_updates(bool allowed) const override;
    // Stages the available image when it is not the one booted.
    Done stage_update() const override;
    std::expected<FirmwareLists, std::string> refresh_firmware() const override;
};

// Counts the request in the section's "restart_requests".
class SimulatedRestartService final : public RestartService {
  public:
    Done restart_system() const override;
};

OsImageStatus simulated_os_image();
UpdateDiagnostics simulated_diagnostics(const std::optional<std::string>& rollback_label);

UpdateServices simulated_update_services();

}  // namespace settings::panes::updates
