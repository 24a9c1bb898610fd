// The pane's pairing road: the two pairing buttons, discovery, approval and the outcome of
// their shared job.

#include <string>

#include "bounded_command/error.hpp"
#include "bounded_command/stoppable.hpp"
#include "identities/identities.hpp"
#include "panes/devices_sync/device_mesh_pane.hpp"
#include "panes/devices_sync/device_mesh_view.hpp"
#include "device_fleet/identity_root.hpp"
#include "panes/devices_sync/mesh_policy.hpp"
#include "panes/devices_sync/pairing_commands.hpp"
#include "preferences/doc_flag.hpp"

namespace settings::panes::devices_sync {

using mirn::device_fleet::kIdentityFolderUnknown;

using mirn::device_fleet::identity_root;
namespace {

constexpr std::string_view kPairingCancelled = "the pairing window closed or was cancelled";
constexpr std::string_view kWindowClosing = "the window is closing";
constexpr std::string_view kRetry = ". Choose the pairing action to retry.";

// A run of the program that looks for devices (`discovering`) or of the one that approves them
// that did not end with the program's own answer, in words: the runner's own text names the
// program by its path on this machine, which tells a person nothing they can act on.
std::string run_failure_words(const mirn::bounded_command::Error& error, bool discovering) {
    using mirn::bounded_command::ErrorKind;
    const std::string program = discovering ? "the enrolment program" : "the pairing helper";
    switch (error.kind()) {
        case ErrorKind::not_found:
            return program + " is not installed on this device";
        case ErrorKind::invalid_command:
        case ErrorKind::start_failed:
            return program + " could not be started";
        case ErrorKind::timed_out:
            return program + " did not finish in time and was stopped";
        case ErrorKind::output_limit:
            return program + " answered more than a pairing needs and was stopped";
        case ErrorKind::signalled:
        case ErrorKind::stopped:
            return program + " was stopped before it finished";
        case ErrorKind::io:
            return program + " could not be talked to";
    }
    return program + " did not finish";
}

}  // namespace

void DevicesSyncPane::set_pairing_message(std::string text) {
    state_.status_message = text;
    state_.pairing_message = std::move(text);
}

void DevicesSyncPane::answer_pairing() {
    std::optional<PairingAnswer> answer = pairing_answer(state_);
    if (!answer) answer = list_policy_answer(state_);
    // By the button, where the base keeps it in the window: said in its card's body, a message
    // brought into view under a button at the window's foot scrolled the button away.
    keep_answer(answer ? std::optional<StandingAnswer>(StandingAnswer{
                             std::string(answer->control), std::move(answer->text)})
                       : std::nullopt);
}

void DevicesSyncPane::press_pairing_buttons() {
    const std::pair<std::string_view, PairingKind> buttons[] = {
        {kApproveEnrollment, PairingKind::HomeServer},
        {kApprovePersonalDevice, PairingKind::PersonalDevice},
    };
    for (const auto& [control, kind] : buttons) {
        if (doc_take_flag(document(), mirn::collab::ObjId::root(), std::string(control) + ".edit")) {
            start_pairing(kind);
        }
    }
}

void DevicesSyncPane::start_pairing(PairingKind kind) {
    if (pairing_job_.running()) return;
    if (state_.candidate) {
        if (state_.pairing_kind == kind) {
            approve(kind);
            return;
        }
        state_.candidate.reset();
    }
    state_.pairing_kind = kind;
    if (pairing_job_.start(discovery_command(programs_, kind), kDiscoveryTimeLimit)) {
        state_.discovering = true;
        state_.pairing_running = true;
        set_pairing_message(looking_for_message(kind));
    } else {
        set_pairing_message("Could not start nearby discovery: " + std::string(kWindowClosing));
    }
    state_changed();
}

void DevicesSyncPane::approve(PairingKind kind) {
    if (!programs_.privileged) {
        set_pairing_message("Device was not paired: " +
                            std::string(kSimulatedDeviceChangesNothing) + ".");
        state_changed();
        return;
    }
    const PairCandidate& candidate = *state_.candidate;
    mirn::bounded_command::Command command;
    if (kind == PairingKind::PersonalDevice) {
        // The folder reaches a program run as root: only an absolute one is named.
        const auto dir = mirn::identities::unix::identity_dir_from_env();
        if (!dir || !dir->is_absolute()) {
            set_pairing_message("Could not find your identity: " +
                                std::string(kIdentityFolderUnknown));
            state_changed();
            return;
        }
        command = personal_device_approval_command(programs_, identity_root(), *dir, candidate);
    } else {
        command = home_server_approval_command(
            programs_, identity_root(), candidate,
            approval_workspace_ids(state_.relay_config, state_.workspaces));
    }
    if (pairing_job_.start(std::move(command), kApprovalTimeLimit)) {
        state_.discovering = false;
        state_.pairing_running = true;
        set_pairing_message(approving_message(candidate));
    } else {
        set_pairing_message("Could not start pairing: " + std::string(kWindowClosing));
    }
    state_changed();
}

void DevicesSyncPane::poll_pairing_job() {
    auto outcome = pairing_job_.poll();
    if (!outcome) return;
    state_.pairing_running = false;
    state_changed();
    if (!outcome->has_value()) {
        const mirn::bounded_command::Error& error = outcome->error();
        // The run is started on a worker, so a program that never started is told apart here.
        if (mirn::bounded_command::is_start_failure(error)) {
            set_pairing_message((state_.discovering ? "Could not start nearby discovery: "
                                                    : "Could not start pairing: ") +
                                run_failure_words(error, state_.discovering));
            state_.discovering = false;
        } else {
            set_pairing_message("Pairing stopped: " + run_failure_words(error, state_.discovering) +
                                std::string(kRetry));
        }
        return;
    }
    const mirn::bounded_command::Output& output = **outcome;
    if (!output.succeeded()) {
        set_pairing_message("Device was not paired: " +
                            command_message(output.standard_error, kPairingCancelled) +
                            std::string(kRetry));
    } else if (state_.discovering) {
        if (auto candidate = read_pair_candidate(output.standard_output)) {
            set_pairing_message(found_message(*candidate));
            state_.candidate = std::move(*candidate);
        } else {
            set_pairing_message(std::string(kInvalidDiscoveryAnswer));
        }
    } else {
        reload_home_peers(state_);
        refresh_status();
        if (state_.pairing_kind == PairingKind::PersonalDevice) {
            if (auto rows = fleet_certificate_rows()) {
                state_.fleet_rows = std::move(*rows);
                state_.fleet_error.reset();
            } else {
                state_.fleet_error = rows.error().text;
            }
        }
        set_pairing_message(paired_message(state_.pairing_kind));
        state_.candidate.reset();
    }
    state_.discovering = false;
}

}  // namespace settings::panes::devices_sync
