#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace mirn::net {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

enum class ResolveError {
    timed_out,   // the resolver did not answer within the limit
    failed,      // the resolver answered with an error
    no_address,  // the resolver answered with an empty list
    no_thread,   // no thread could be started for the lookup
};

// Resolves `host` and `port` to stream socket addresses, in the resolver's order. The system
// resolver cannot be interrupted, so it runs on the process-wide runtime's blocking pool; once
// `limit` has passed the caller stops waiting, and the lookup ends on its own, its answer dropped.
// The runtime joins it when the process ends.
std::expected<std::vector<SocketAddress>, ResolveError> resolve(const std::string& host,
                                                                std::uint16_t port,
                                                                std::chrono::milliseconds limit);

}  // namespace mirn::net
