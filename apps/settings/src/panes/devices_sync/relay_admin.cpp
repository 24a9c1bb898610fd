/*
 * Builds the relay administration program's command lines for one registered home server, reads
 * the JSON object a finished run prints, and turns that run into two things: the words shown at
 * the pressed button and changes to the pane's MeshState. Both admin_press_answer and
 * record_admin_run go through read_relay_answer, so they agree on whether an answer reads. For a
 * readable answer, record_admin_run sets the server's status and contact time, saves the contact
 * times, and then reads the registrations again.
 */
#include "panes/devices_sync/relay_admin.hpp"

#include <fmt/format.h>

#include "json/json.hpp"
#include "log/log.hpp"
#include "panes/devices_sync/home_peers.hpp"
#include "panes/devices_sync/mesh_identifier.hpp"
#include "panes/devices_sync/mesh_policy.hpp"
#include "panes/devices_sync/relay_health.hpp"

namespace settings::panes::devices_sync {
namespace {

bool member_true(const mirn::json::Value& answer, std::string_view name) {
    const mirn::json::Value* member = answer.find(name);
    // A member counts only when it is present and is the JSON boolean true. A string "true" or the
    // number 1 reads as false.
    return member != nullptr && member->as_bool() != nullptr && *member->as_bool();
}

std::uint64_t last_seen_millis(std::chrono::system_clock::time_point at) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    // A time before the Unix epoch becomes 0 instead of wrapping to a huge unsigned value.
    return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

}  // namespace

bool valid_registration_ids(const mirn::relay_protocol::HomePeerRegistration& server) {
    return valid_mesh_identifier(server.device_node_id) &&
           valid_mesh_identifier(server.relay_service_node_id);
}

mirn::bounded_command::Command relay_admin_command(
    const std::string& program, std::string_view subcommand, const std::filesystem::path& root,
    const mirn::relay_protocol::HomePeerRegistration& server,
    const std::optional<std::string>& label) {
    mirn::bounded_command::Command command{
        program,
        {std::string(subcommand), "--identity-root", root.native(), "--device",
         server.device_node_id, "--service", server.relay_service_node_id}};
    // The label goes last. For example, a rename to Den appends --label Den after the --service
    // pair. An empty label string is still passed.
    if (label) {
        command.args.emplace_back("--label");
        command.args.push_back(*label);
    }
    return command;
}

mirn::bounded_command::Command retry_removals_command(const std::string& program,
                                                      const std::filesystem::path& root) {
    return {program, {std::string(kHomePeerRetryRemovals), "--identity-root", root.native()}};
}

std::optional<RelayAnswer> read_relay_answer(std::string_view standard_output) {
    auto answer = mirn::json::read<mirn::json::Value>(standard_output);
    // Output that is not a JSON object, such as an array or an empty string, gives no answer. An
    // object lacking both members reads with both flags false.
    if (!answer || answer->as_object() == nullptr) return std::nullopt;
    return RelayAnswer{.files_ready = member_true(*answer, "files_ready"),
                       .decommissioned = member_true(*answer, "decommissioned")};
}

std::string answer_status(const RelayAnswer& answer) {
    // A decommissioned answer shows as removed even when files_ready is also true.
    if (answer.decommissioned) return "Removed";
    return answer.files_ready ? "Online \u00b7 Files ready" : "Online \u00b7 Syncing files";
}

std::string admin_press_refused(std::string_view server, std::string_view subcommand,
                                std::string_view why) {
    // Only the rename subcommand is worded as a rename. Every other subcommand, status included,
    // is worded as a removal.
    const bool rename = subcommand == kHomePeerRename;
    return fmt::format("{} was not {}: {}.", server, rename ? "renamed" : "removed", why);
}

std::string admin_press_answer(std::string_view server, std::string_view subcommand,
                               const std::optional<std::string>& label,
                               const AdminOutcome& outcome) {
    if (!outcome) {
        // The tool is what reaches the server: without it nothing of the server changed, and
        // the path of the machine it was looked for at is no words for the person.
        if (outcome.error().kind() == mirn::bounded_command::ErrorKind::not_found) {
            return admin_press_refused(
                server, subcommand,
                "the relay administration tool is not installed on this device, so its home "
                "servers cannot be renamed or removed from here");
        }
        // Any other failure to start gives the error's own text as the reason.
        return admin_press_refused(server, subcommand, outcome.error().text());
    }
    if (!outcome->succeeded()) {
        // The run started but did not succeed. command_message turns its standard error into the
        // reason and is given a fallback text.
        return admin_press_refused(
            server, subcommand,
            command_message(outcome->standard_error, "the home server could not be reached"));
    }
    const std::optional<RelayAnswer> answer = read_relay_answer(outcome->standard_output);
    if (!answer) {
        // The tool ended well but said nothing that reads: whether it changed the server is not
        // known, and the page claims neither.
        return fmt::format(
            "The relay administration tool gave no answer that reads; the next check of {} shows "
            "whether it was {}.",
            server, subcommand == kHomePeerRename ? "renamed" : "removed");
    }
    if (subcommand == kHomePeerRename) {
        // Without a label, the message repeats the server's current name as the new one.
        return fmt::format("{} is now named {}.", server, label.value_or(std::string(server)));
    }
    // If the answer does not report the server as decommissioned, the message says only that the
    // tool accepted the removal.
    return answer->decommissioned
               ? fmt::format("{} was revoked and removed.", server)
               : fmt::format("The relay administration tool accepted the removal of {}.", server);
}

void record_admin_run(MeshState& state, const std::optional<std::string>& server,
                      const AdminOutcome& outcome, std::chrono::system_clock::time_point now) {
    if (!outcome) {
        // A run that could not start marks the server offline with the start error. A run without
        // a server records nothing.
        if (server) state.peer_status[*server] = "Offline \u00b7 " + outcome.error().text();
        return;
    }
    if (!outcome->succeeded()) {
        if (!server) return;
        const auto seen = state.peer_last_seen.find(*server);
        // A known last contact time takes precedence over the error text, so the status reads, for
        // example, "Offline · Last seen 5 min ago" instead of the tool's message.
        state.peer_status[*server] =
            seen != state.peer_last_seen.end()
                ? last_seen_text(seen->second, now)
                : "Offline \u00b7 " + command_message(outcome->standard_error, "not reachable");
        return;
    }
    // An answer that does not read leaves the server "Connecting…" until its next check.
    const std::optional<RelayAnswer> answer = read_relay_answer(outcome->standard_output);
    if (!answer) return;
    if (server) {
        state.peer_status[*server] = answer_status(*answer);
        // The contact time moves only on a readable answer, so a failed run never refreshes it.
        state.peer_last_seen[*server] = last_seen_millis(now);
        // The contact times are a cache: a write that fails is tried again after the next run.
        if (auto written = write_home_peer_health(state.peer_last_seen); !written) {
            mirn::log::warn("home server contact times were not saved",
                            {{mirn::log::field::kOp, "home_peer_health"},
                             {mirn::log::field::kError, written.error()}});
        }
    }
    // The registrations are read again after every readable answer, including a retry of removals
    // that names no server.
    reload_home_peers(state);
}

}  // namespace settings::panes::devices_sync
