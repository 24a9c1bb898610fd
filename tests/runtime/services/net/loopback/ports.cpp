#include "loopback/ports.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace loopback {
namespace {

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback_address(0);
    socklen_t length = sizeof(address);
    // 0 is returned when socket, bind or getsockname fails.
    std::uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

std::uint16_t closed_port() { return free_port(); }

bool wait_until_accepting(std::uint16_t port, const std::function<bool()>& alive,
                          std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback_address(port);
        const bool accepted = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                                   sizeof(address)) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (accepted) {
            return true;
        }
        // alive is checked after each failed connect, so a server that died is reported at once
        // instead of after the whole limit.
        if (!alive()) {
            return false;
        }
        // Attempts are 20 ms apart, so the default 10 s limit allows at most about 500 tries.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace loopback
