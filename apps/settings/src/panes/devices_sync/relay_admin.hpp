#pragma once

// Runs of the relay administration program for the registered home servers: their command
// lines, how their answers read, and what a finished run leaves in the pane's state. The
// program runs as the person; every run reads nothing on its input, is bounded to 1 MiB of
// output and 60 seconds.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"
#include "panes/devices_sync/mesh_state.hpp"
#include "relay_protocol/home_peer.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::chrono::seconds kRelayAdminTimeLimit{60};

inline constexpr std::string_view kHomePeerStatus = "home-peer-status";
inline constexpr std::string_view kHomePeerRename = "home-peer-rename";
inline constexpr std::string_view kHomePeerRemove = "home-peer-remove";
inline constexpr std::string_view kHomePeerRetryRemovals = "home-peer-retry-removals";

inline constexpr std::string_view kConnectingStatus = "Connecting\u2026";
// A registration whose node ids could read as something else on a command line.
inline constexpr std::string_view kInvalidIdentityStatus =
    "Offline \u00b7 invalid home server identity";

// Both node ids of the registration may be passed to the relay program.
bool valid_registration_ids(const mirn::relay_protocol::HomePeerRegistration& server);

// `program` `subcommand` --identity-root R --device D --service S, then --label L when given.
mirn::bounded_command::Command relay_admin_command(
    const std::string& program, std::string_view subcommand, const std::filesystem::path& root,
    const mirn::relay_protocol::HomePeerRegistration& server,
    const std::optional<std::string>& label);

// `program` home-peer-retry-removals --identity-root R
mirn::bounded_command::Command retry_removals_command(const std::string& program,
                                                      const std::filesystem::path& root);

// The two members of a successful run's answer; missing or non-boolean members are false.
struct RelayAnswer {
    bool files_ready = false;
    bool decommissioned = false;
};

// None when the standard output is not one JSON object.
std::optional<RelayAnswer> read_relay_answer(std::string_view standard_output);

// "Removed", "Online · Files ready" or "Online · Syncing files".
std::string answer_status(const RelayAnswer& answer);

// A run asked for one server: kept while another run holds the slot.
struct AdminRequest {
    mirn::relay_protocol::HomePeerRegistration server;
    std::string subcommand;
    std::optional<std::string> label;
    // The button whose press asked for it: what the run comes to is said there.
    std::optional<std::string> pressed;
};

using AdminOutcome = std::expected<mirn::bounded_command::Output, mirn::bounded_command::Error>;

// What a rename or removal the person pressed came to, in words: the server's name `server`,
// the run's `subcommand`, the name asked for, and the run's outcome.
std::string admin_press_answer(std::string_view server, std::string_view subcommand,
                               const std::optional<std::string>& label,
                               const AdminOutcome& outcome);
// The same, for a run that could not start for `why`.
std::string admin_press_refused(std::string_view server, std::string_view subcommand,
                                std::string_view why);

// What one finished run changes. `server` is the device node id the run concerned; none for a
// retry of pending removals, which records no status and no contact. A successful answer
// records the server's status and contact time, writes the health file and reads the
// registrations again.
void record_admin_run(MeshState& state, const std::optional<std::string>& server,
                      const AdminOutcome& outcome, std::chrono::system_clock::time_point now);

}  // namespace settings::panes::devices_sync
