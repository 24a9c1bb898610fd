/*
 * Opens a TCP connection by trying each resolved address in turn with a non-blocking connect, then
 * waits in poll for that connect to finish within the shared deadline. attempt makes one try and
 * turns each failure into text. connect_any stops at the first success, or once the deadline has
 * passed, and reports the text of the last failure.
 */
#include "net/tcp_connect.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace mirn::net {
namespace {

std::string system_text(int error) { return std::system_category().message(error); }

// One attempt: a connected socket, or the text to record for it.
std::expected<Socket, std::string> attempt(const SocketAddress& address, Deadline deadline) {
    Socket socket(
        ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid()) {
        return std::unexpected(system_text(errno));
    }
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address.storage),
                  address.length) == 0) {
        return socket;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect; any other errno ends this
    // attempt at once.
    if (errno != EINPROGRESS) {
        return std::unexpected(system_text(errno));
    }
    while (true) {
        pollfd entry{socket.fd(), POLLOUT, 0};
        const int ready = ::poll(&entry, 1, deadline.poll_timeout_ms());
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return std::unexpected(system_text(errno));
        }
        // A zero from poll while time is left is retried with the remaining time, so an attempt
        // reports a timeout only after the deadline has passed.
        if (ready == 0) {
            if (!deadline.passed()) {
                continue;
            }
            return std::unexpected(std::string(kConnectionTimedOutText));
        }
        break;
    }
    // poll reports the socket writable once the connect has finished, whether it succeeded or not.
    // SO_ERROR tells which, and a nonzero value is the connect's own error.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return std::unexpected(system_text(errno));
    }
    if (error != 0) {
        return std::unexpected(system_text(error));
    }
    return socket;
}

}  // namespace

std::expected<Socket, std::string> connect_any(std::span<const SocketAddress> addresses,
                                               Deadline deadline) {
    std::optional<std::string> last_error;
    for (const SocketAddress& address : addresses) {
        if (deadline.passed()) {
            break;
        }
        auto connected = attempt(address, deadline);
        if (connected) {
            return connected;
        }
        // Only the latest failure is kept: if the first address refuses and the second times out,
        // the error is kConnectionTimedOutText.
        last_error = std::move(connected.error());
    }
    return std::unexpected(last_error.value_or(std::string(kConnectionTimedOutText)));
}

}  // namespace mirn::net
