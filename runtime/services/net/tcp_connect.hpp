#pragma once

#include <expected>
#include <span>
#include <string>

#include "net/deadline.hpp"
#include "net/resolve.hpp"
#include "net/socket.hpp"

namespace mirn::net {

// The text recorded for an attempt that ran out of time.
inline constexpr std::string_view kConnectionTimedOutText = "connection timed out";

// Connects to the first address that accepts, trying them in order, all within one deadline.
// Each attempt may use the time left; none starts once the deadline has passed. The socket is
// left non-blocking. The error is the last attempt's text (the system's text for a refused
// or failed attempt, `kConnectionTimedOutText` for one that ran out of time), or
// `kConnectionTimedOutText` when no attempt could start.
std::expected<Socket, std::string> connect_any(std::span<const SocketAddress> addresses,
                                               Deadline deadline);

}  // namespace mirn::net
