#pragma once

// A relay in front of a test's X server, on a display number of its own: what passes through
// goes on unchanged until `stop_taking()`. From then on the relay takes nothing more from its
// clients, so the next request a client writes fails as a write to a server that went away
// between two calls does, with nothing for the client to read first that would warn it.
//
//   XorgDummy x;
//   XRelay relay(x.display());
//   ... connect to relay.display() ...
//   relay.stop_taking();

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirn::testing {

class XRelay {
  public:
    // `server_display` as DISPLAY names it (":12").
    explicit XRelay(const std::string& server_display)
        : server_socket_("/tmp/.X11-unix/X" + server_display.substr(1)) {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // A display number is held as X servers hold theirs: by its lock file.
        for (int number = 400; number < 1000 && listener_ < 0; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const int held = ::open(lock.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
            if (held < 0) continue;
            // Named as an X server names itself there: a server finding an empty lock takes
            // it for a stale one and the number with it.
            char line[16];
            const int length = std::snprintf(line, sizeof line, "%10d\n", ::getpid());
            (void)!::write(held, line, static_cast<std::size_t>(length));
            ::close(held);
            number_ = number;
            const std::string path = socket_path();
            ::unlink(path.c_str());
            listener_ = listen_on(path);
            if (listener_ < 0) ::unlink(lock.c_str());
        }
        if (listener_ >= 0) pump_ = std::thread([this] { run(); });
    }

    ~XRelay() {
        if (pump_.joinable()) {
            done_ = true;
            const std::uint64_t one = 1;
            (void)::write(wake_, &one, sizeof one);
            pump_.join();
        }
        for (auto [client, server] : pairs_) {
            if (client >= 0) ::close(client);
            if (server >= 0) ::close(server);
        }
        if (listener_ >= 0) {
            ::close(listener_);
            ::unlink(socket_path().c_str());
            ::unlink(("/tmp/.X" + std::to_string(number_) + "-lock").c_str());
        }
        if (wake_ >= 0) ::close(wake_);
    }

    XRelay(const XRelay&) = delete;
    XRelay& operator=(const XRelay&) = delete;

    bool ready() const { return listener_ >= 0; }
    std::string display() const { return ":" + std::to_string(number_); }

    void stop_taking() {
        if (!pump_.joinable()) return;  // never relayed anything
        taking_ = false;
        const std::uint64_t one = 1;
        (void)::write(wake_, &one, sizeof one);
        while (!stopped_taking_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

  private:
    std::string socket_path() const { return "/tmp/.X11-unix/X" + std::to_string(number_); }

    static int listen_on(const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 8) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    int connect_server() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, server_socket_.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Copies what `from` holds to `to`; false once `from` has ended.
    static bool pass(int from, int to) {
        char buffer[65536];
        const ssize_t got = ::recv(from, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0) return false;
        if (got < 0) return errno == EAGAIN || errno == EINTR;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t now = ::send(to, buffer + sent, static_cast<std::size_t>(got - sent),
                                       MSG_NOSIGNAL);
            if (now <= 0) return false;
            sent += now;
        }
        return true;
    }

    void run() {
        while (!done_) {
            if (!taking_ && !stopped_taking_) {
                // The client's side of each connection no longer takes anything: its next
                // write fails with EPIPE, while what the server still sends reaches it.
                for (auto [client, server] : pairs_) {
                    if (client >= 0) ::shutdown(client, SHUT_RD);
                }
                stopped_taking_ = true;
            }
            std::vector<pollfd> fds = {{wake_, POLLIN, 0}, {listener_, POLLIN, 0}};
            for (auto [client, server] : pairs_) {
                fds.push_back({client, static_cast<short>(stopped_taking_ ? 0 : POLLIN), 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if ((fds[0].revents & POLLIN) != 0) {
                std::uint64_t count = 0;
                (void)::read(wake_, &count, sizeof count);
            }
            if ((fds[1].revents & POLLIN) != 0) accept_one();
            for (std::size_t i = 0; i < pairs_.size(); ++i) {
                auto& [client, server] = pairs_[i];
                if (client < 0) continue;
                const bool on = ((fds[2 + 2 * i].revents & (POLLIN | POLLHUP)) == 0 ||
                                 pass(client, server)) &&
                                ((fds[3 + 2 * i].revents & (POLLIN | POLLHUP)) == 0 ||
                                 pass(server, client));
                if (!on) {
                    // An ended connection is left out of the poll from now on.
                    ::close(std::exchange(client, -1));
                    ::close(std::exchange(server, -1));
                }
            }
        }
    }

    void accept_one() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        const int server = connect_server();
        if (server < 0) {
            ::close(client);
            return;
        }
        if (stopped_taking_) ::shutdown(client, SHUT_RD);
        pairs_.emplace_back(client, server);
    }

    std::string server_socket_;
    int number_ = -1;
    int listener_ = -1;
    int wake_ = -1;
    std::vector<std::pair<int, int>> pairs_;
    std::atomic<bool> taking_{true};
    std::atomic<bool> stopped_taking_{false};
    std::atomic<bool> done_{false};
    std::thread pump_;
};

}  // namespace mirn::testing
