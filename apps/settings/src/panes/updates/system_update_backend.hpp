#pragma once

// The update services of the real system: bootc for the images, systemd units for every change
// (the policy units keep /var/lib/mirn/update-policy), the journal, and the firmware layer.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "panes/updates/update_backend.hpp"
#include "panes/updates/update_command.hpp"

namespace settings::panes::updates {

// The five actions the policy unit "mirn-update-policy@" accepts as its instance.
bool is_policy_action(std::string_view action);

// The outcome of a changer command: the runner's failure, success on status 0, else the
// standard error excerpt, or `empty_excerpt_text` when that excerpt is empty.
Done changer_outcome(const CommandOutcome& outcome, std::string_view empty_excerpt_text);

class SystemUpdateBackend final : public UpdateBackend {
  public:
    explicit SystemUpdateBackend(
        std::filesystem::path policy_path = std::filesystem::path(kUpdatePolicyPath))
        : policy_path_(std::move(policy_path)) {}

    SwitchState automatic_updates_state() const override;
    Done set_automatic_updates(bool enabled) const override;
    std::optional<std::string> rollback_target() const override;
    Done roll_back() const override;
    std::optional<std::string> update_schedule() const override;
    Done set_update_schedule(std::string_view label) const override;
    SwitchState metered_updates_allowed() const override;
    Done set_metered_updates(bool allowed) const override;
    Done stage_update() const override;
    std::expected<FirmwareLists, std::string> refresh_firmware() const override;

    // Runs "mirn-update-policy@<action>.service"; an action outside the five fails at once.
    Done run_update_policy_action(std::string_view action) const;

  private:
    std::filesystem::path policy_path_;
};

// "systemctl reboot".
class SystemRestartService final : public RestartService {
  public:
    Done restart_system() const override;
};

// Every change above runs systemctl: "systemctl is not installed" when it is not on PATH.
std::optional<std::string> systemctl_missing();

// The system's services: the backend and restart above, the os-release and bootc readers.
UpdateServices system_update_services();

}  // namespace settings::panes::updates
