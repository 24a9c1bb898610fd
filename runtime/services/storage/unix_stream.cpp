/*
 * Gives the storage client a non-blocking Unix stream socket and two transfers bound by a
 * deadline. write_all and read_line try the call first. Only when it would block do they wait in
 * wait_for until the socket is ready or the shared deadline passes, then try again; EINTR simply
 * retries. Failures become texts: the caller's limit text on timeout, a readable reason for
 * connect, and the system's text otherwise.
 */
#include "storage/unix_stream.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirn::storage::detail {
namespace {

std::string errno_text(int error) { return std::strerror(error); }

// Why the service's socket could not be reached, in the words a person needs: no socket, or
// nobody listening on it, means the service is not running.
std::string connect_failure_text(int error) {
    switch (error) {
        case ENOENT:
        case ECONNREFUSED:
            return "the service is not running on this device";
        case EACCES:
        case EPERM:
            return "this user may not connect to the service";
        default:
            return errno_text(error);
    }
}

// Waits for `events` until the deadline: 1 ready, 0 the deadline passed, -1 a failure (errno).
int wait_for(int fd, short events, Deadline deadline) {
    // The time left is recomputed on each pass, so a poll woken early or interrupted never extends
    // the deadline.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd entry{fd, events, 0};
        const int ready =
            ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready > 0) return 1;
        // Nothing yet: the loop looks at the deadline again.
        if (ready == 0 || errno == EINTR) continue;
        return -1;
    }
}

}  // namespace

std::expected<int, std::string> connect_unix(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // An empty path, or one that leaves no room for the terminating NUL in sun_path, is refused
    // with ENAMETOOLONG's text before any socket is made.
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        return std::unexpected(errno_text(ENAMETOOLONG));
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    // Non-blocking, so sends and receives return EAGAIN rather than waiting, and the deadlines can
    // be kept; close-on-exec keeps the descriptor out of child processes.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::unexpected(errno_text(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(connect_failure_text(error));
    }
    return fd;
}

std::expected<void, std::string> write_all(int fd, std::string_view data, Deadline deadline,
                                           std::string_view limit_text) {
    while (!data.empty()) {
        // MSG_NOSIGNAL makes a closed peer give EPIPE as an error instead of raising SIGPIPE.
        const ssize_t written = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (written > 0) {
            // A short send leaves the remainder in data for the next pass.
            data.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ready = wait_for(fd, POLLOUT, deadline);
            if (ready == 0) return std::unexpected(std::string(limit_text));
            if (ready < 0) return std::unexpected(errno_text(errno));
            continue;
        }
        return std::unexpected(errno_text(errno));
    }
    return {};
}

std::expected<std::string, std::string> read_line(int fd, std::size_t max_bytes, Deadline deadline,
                                                  std::string_view limit_text) {
    std::string line;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got > 0) {
            const std::string_view chunk(buffer, static_cast<std::size_t>(got));
            const std::size_t end = chunk.find('\n');
            // Only bytes before the first newline are kept; anything after it in the same chunk is
            // dropped.
            line.append(chunk.substr(0, end));
            // The limit counts the line without its newline: with 4 MiB, an answer of 4 MiB plus
            // one byte fails even if its newline arrives in the same chunk.
            if (line.size() > max_bytes) {
                return std::unexpected("the storage service's answer is larger than " +
                                       std::to_string(max_bytes) + " bytes");
            }
            if (end != std::string_view::npos) return line;
            continue;
        }
        // recv returning 0 means the peer closed before a newline arrived, so a partial line is
        // discarded.
        if (got == 0) {
            return std::unexpected(
                std::string("the storage service closed the connection "
                            "without answering"));
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const int ready = wait_for(fd, POLLIN, deadline);
            if (ready == 0) return std::unexpected(std::string(limit_text));
            if (ready < 0) return std::unexpected(errno_text(errno));
            continue;
        }
        return std::unexpected(errno_text(errno));
    }
}

}  // namespace mirn::storage::detail
