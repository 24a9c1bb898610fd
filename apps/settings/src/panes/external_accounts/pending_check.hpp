#pragma once

// A credential check the pane waits for: the receiving end of the worker's one-slot channel and
// the moment the pane stops waiting.

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "account_probe/check_channel.hpp"
#include "account_probe/probe_outcome.hpp"

namespace settings::panes::external_accounts {

using CheckClock = std::function<std::chrono::steady_clock::time_point()>;

// Shorter than the probe's own limits on purpose: the form gives up first.
inline constexpr std::chrono::seconds kCheckDeadline{10};

struct PendingCheck {
    account_probe::CheckReceiver receiver;
    std::chrono::steady_clock::time_point deadline;
};

// The check's outcome once it is final, without waiting: the worker's answer, `disconnected`
// when the worker ended without one, or "connection check timed out" at the deadline.
std::optional<account_probe::ProbeOutcome> poll_check(PendingCheck& check,
                                                      std::string_view disconnected,
                                                      std::chrono::steady_clock::time_point now);

}  // namespace settings::panes::external_accounts
