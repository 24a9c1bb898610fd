/*
 * Polls a pending credential check without blocking and turns a missing answer into an error once
 * the worker has gone or the deadline has passed.
 */
#include "panes/external_accounts/pending_check.hpp"

#include <string>

#include "panes/external_accounts/accounts_messages.hpp"

namespace settings::panes::external_accounts {

std::optional<account_probe::ProbeOutcome> poll_check(PendingCheck& check,
                                                      std::string_view disconnected,
                                                      std::chrono::steady_clock::time_point now) {
    // An answer already in the channel wins, even past the deadline; a disconnect is tested before
    // the clock, so a worker that ended early reports `disconnected` rather than a timeout.
    if (auto outcome = check.receiver.try_receive()) return outcome;
    if (check.receiver.disconnected()) return std::unexpected(std::string(disconnected));
    if (now >= check.deadline) return std::unexpected(std::string(msg::kCheckTimedOut));
    return std::nullopt;
}

}  // namespace settings::panes::external_accounts
