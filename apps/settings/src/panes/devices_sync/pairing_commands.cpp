/*
 * Builds the argument lists that the enrolment program's discovery run and the privileged approval
 * runs take, and the words that each pairing step shows. Discovery needs only the pairing kind.
 * Each approval takes a PairCandidate read from discovery's answer, and its two node ids become
 * separate arguments after --expected-device and --expected-service. A home server's approval also
 * carries workspace ids, which the caller gets from approval_workspace_ids and passes in.
 */
#include "panes/devices_sync/pairing_commands.hpp"

namespace settings::panes::devices_sync {

mirn::bounded_command::Command discovery_command(const MeshPrograms& programs, PairingKind kind) {
    // HomeServer uses "discover" and every other kind uses "discover-device". Both pass the
    // literal text "15" after --timeout.
    const char* subcommand = kind == PairingKind::HomeServer ? "discover" : "discover-device";
    return {programs.enroll, {subcommand, "--timeout", "15"}};
}

std::vector<std::uint64_t> approval_workspace_ids(const mirn::relay_protocol::RelayConfig& config,
                                                  const std::vector<WorkspaceEntry>& workspaces) {
    std::vector<std::uint64_t> ids;
    // A non-empty binding list is used on its own. Bindings 7 and 3 give {7, 3} whatever
    // workspaces are known. Only an empty binding list falls back to the known workspaces, and if
    // both are empty the result is empty.
    if (!config.workspaces.empty()) {
        for (const auto& binding : config.workspaces) ids.push_back(binding.id);
    } else {
        for (const WorkspaceEntry& workspace : workspaces) ids.push_back(workspace.id);
    }
    return ids;
}

mirn::bounded_command::Command home_server_approval_command(
    const MeshPrograms& programs, const std::filesystem::path& identity_root,
    const PairCandidate& candidate, const std::vector<std::uint64_t>& workspaces) {
    // The privilege program is what runs, so the home peer control program is its first argument,
    // followed by that program's own subcommand and options.
    mirn::bounded_command::Command command{
        programs.privilege,
        {programs.home_peer_control, "approve-enrollment", "--identity-root",
         identity_root.native(), "--expected-device", candidate.device_node_id,
         "--expected-service", candidate.relay_service_node_id}};
    // Each id adds one flag pair, in the given order. For example, {7, 3} appends --workspace-id 7
    // --workspace-id 3. An empty list adds nothing.
    for (const std::uint64_t id : workspaces) {
        command.args.push_back("--workspace-id");
        command.args.push_back(std::to_string(id));
    }
    return command;
}

mirn::bounded_command::Command personal_device_approval_command(
    const MeshPrograms& programs, const std::filesystem::path& identity_root,
    const std::filesystem::path& identity_dir, const PairCandidate& candidate) {
    // This has the same shape as the home server approval, but uses approve-device, adds
    // --identity-dir, and carries no workspace arguments.
    return {programs.privilege,
            {programs.home_peer_control, "approve-device", "--identity-root",
             identity_root.native(), "--identity-dir", identity_dir.native(),
             "--expected-device", candidate.device_node_id, "--expected-service",
             candidate.relay_service_node_id}};
}

std::string looking_for_message(PairingKind kind) {
    return kind == PairingKind::HomeServer ? "Looking for your new home server\u2026"
                                           : "Looking for your new device\u2026";
}

std::string approving_message(const PairCandidate& candidate) {
    // The label and code go in as given. For example, label Laptop and code 1234 give "Approving
    // Laptop with code 1234…".
    return "Approving " + candidate.label + " with code " + candidate.verification_code +
           "\u2026";
}

std::string found_message(const PairCandidate& candidate) {
    return "Found " + candidate.label + ". Confirm code " + candidate.verification_code +
           " on both devices, then approve.";
}

std::string paired_message(PairingKind kind) {
    return kind == PairingKind::HomeServer ? "Home server paired" : "Personal device added";
}

}  // namespace settings::panes::devices_sync
