/*
 * Drives the real update machinery through systemctl. Reads come from "systemctl is-enabled", the
 * local policy file and bootc status, and every change either toggles the update timer or starts a
 * systemd unit. Each changer's outcome passes through changer_outcome, which turns a non-zero exit
 * into the helper's error excerpt or a fixed fallback text. Policy changes go through
 * run_update_policy_action, which admits only the five known actions before it names a unit
 * instance. system_update_services bundles this backend, the restart service and the bootc
 * readers, and marks changes unavailable when systemctl is absent from PATH.
 */
#include "panes/updates/system_update_backend.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "bounded_command/program_lookup.hpp"

namespace settings::panes::updates {
namespace {

// Time limits in seconds, growing with the work: quick reads, state changes, the rollback unit,
// and staging an update.
constexpr std::uint32_t kReaderSeconds = 10;
constexpr std::uint32_t kChangeSeconds = 30;
constexpr std::uint32_t kRollbackSeconds = 300;
constexpr std::uint32_t kStageSeconds = 1800;

constexpr std::string_view kUpdateTimer = "bootc-fetch-apply-updates.timer";
constexpr std::string_view kUpdateUnit = "mirn-deployment-update.service";
constexpr std::string_view kRollbackUnit = "mirn-deployment-rollback.service";
constexpr std::array<std::string_view, 5> kPolicyActions = {
    "schedule-system", "schedule-daily", "schedule-weekly", "metered-allow", "metered-avoid"};

CommandOutcome systemctl(std::vector<std::string> args, std::uint32_t seconds) {
    return run_update_command("systemctl", args, seconds);
}

// "--wait" makes systemctl return only once the unit has finished, so the exit status reports the
// unit's result and the time limit covers the whole job.
Done start_unit(std::string_view unit, std::uint32_t seconds, std::string_view empty_text) {
    return changer_outcome(systemctl({"start", "--wait", std::string(unit)}, seconds), empty_text);
}

}  // namespace

bool is_policy_action(std::string_view action) {
    return std::ranges::find(kPolicyActions, action) != kPolicyActions.end();
}

// Example: exit status 1 with an empty error stream yields `empty_excerpt_text`, while exit 0 is
// success whatever was written to standard error.
Done changer_outcome(const CommandOutcome& outcome, std::string_view empty_excerpt_text) {
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->exit_status == 0) return {};
    std::string excerpt = command_error_excerpt(outcome->standard_error);
    if (excerpt.empty()) excerpt = std::string(empty_excerpt_text);
    return std::unexpected(std::move(excerpt));
}

SwitchState SystemUpdateBackend::automatic_updates_state() const {
    // Only a runner failure gives Unknown here. The exit status is not checked, so the answer is
    // read from standard output whatever status is-enabled exits with, and any other word, such as
    // "masked", is Unknown.
    auto ran = systemctl({"is-enabled", std::string(kUpdateTimer)}, kReaderSeconds);
    if (!ran) return SwitchState::Unknown;
    const std::string state = trimmed_text(ran->standard_output);
    if (state == "enabled" || state == "enabled-runtime") return SwitchState::On;
    if (state == "disabled") return SwitchState::Off;
    return SwitchState::Unknown;
}

Done SystemUpdateBackend::set_automatic_updates(bool enabled) const {
    // Example: enabled=true runs "systemctl enable --now <timer>" for up to 30 s. "--now" also
    // starts or stops the timer, and a failure with a silent error stream reads "systemctl enable
    // <timer> failed".
    const std::string verb = enabled ? "enable" : "disable";
    return changer_outcome(systemctl({verb, "--now", std::string(kUpdateTimer)}, kChangeSeconds),
                           "systemctl " + verb + " " + std::string(kUpdateTimer) + " failed");
}

// Gives none when bootc cannot be asked or its report has no rollback entry.
std::optional<std::string> SystemUpdateBackend::rollback_target() const {
    auto output = bootc_status_output();
    if (!output) return std::nullopt;
    return rollback_image_label(*output);
}

Done SystemUpdateBackend::roll_back() const {
    // The unit name is built once, so the failure text names the same unit the user is told to
    // inspect with journalctl.
    const std::string unit(kRollbackUnit);
    return start_unit(unit, kRollbackSeconds, unit + " failed; see journalctl -u " + unit);
}

std::optional<std::string> SystemUpdateBackend::update_schedule() const {
    return schedule_label_of(read_update_policy(policy_path_));
}

// A label outside the three schedule labels fails before any command runs.
Done SystemUpdateBackend::set_update_schedule(std::string_view label) const {
    const auto action = schedule_policy_action(label);
    if (!action) return std::unexpected(std::string("unknown update schedule"));
    return run_update_policy_action(*action);
}

// A missing policy file, a missing entry or any value other than "allow" reads as Off, never
// Unknown.
SwitchState SystemUpdateBackend::metered_updates_allowed() const {
    const UpdatePolicy policy = read_update_policy(policy_path_);
    const auto found = policy.find("metered");
    return switch_state(found != policy.end() && found->second == "allow");
}

Done SystemUpdateBackend::set_metered_updates(bool allowed) const {
    return run_update_policy_action(allowed ? "metered-allow" : "metered-avoid");
}

Done SystemUpdateBackend::run_update_policy_action(std::string_view action) const {
    // The check runs before the unit name is built, so only the five known instance names can
    // reach systemctl. For example, "metered-allow" starts the policy unit's "@metered-allow"
    // instance.
    if (!is_policy_action(action)) {
        return std::unexpected(std::string("invalid update policy action"));
    }
    const std::string unit = "mirn-update-policy@" + std::string(action) + ".service";
    return start_unit(unit, kChangeSeconds, unit + " failed");
}

Done SystemUpdateBackend::stage_update() const {
    return start_unit(kUpdateUnit, kStageSeconds, "update service failed; see its system journal");
}

std::expected<FirmwareLists, std::string> SystemUpdateBackend::refresh_firmware() const {
    return refresh_firmware_lists();
}

Done SystemRestartService::restart_system() const {
    return changer_outcome(systemctl({"reboot"}, kChangeSeconds), "");
}

std::optional<std::string> systemctl_missing() {
    // Only a definite not_found disables changes. Any other lookup error leaves changes to be
    // tried.
    const auto found = mirn::bounded_command::find_program_on_path("systemctl");
    if (found || found.error().kind() != mirn::bounded_command::ErrorKind::not_found) {
        return std::nullopt;
    }
    return std::string("systemctl is not installed");
}

UpdateServices system_update_services() {
    // The lambdas call the readers with their default arguments, such as the os-release path,
    // which a plain function pointer could not supply.
    UpdateServices services{
        std::make_shared<SystemUpdateBackend>(), std::make_shared<SystemRestartService>(),
        [] { return read_os_image_status(); },
        [](const std::optional<std::string>& label) { return read_update_diagnostics(label); }};
    services.changes_unavailable = systemctl_missing;
    return services;
}

}  // namespace settings::panes::updates
