#pragma once

// A hostile CUPS server for tests: tests/fixtures/os_actions/hostile_cups.py in one of its modes,
// listening on a socket in a scratch folder of the test's own. While the object lives
// CUPS_SERVER names its socket, so libcups talks to it and never to the machine's print system.
// On the loopback it stands in for a printer on the network instead, at a free TCP port of
// 127.0.0.1, and CUPS_SERVER is left alone.
//
//   HostileCups cups("huge");
//   ASSERT_TRUE(cups.listening());

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "bounded_command/child_process.hpp"
#include "shared/cups_daemon.hpp"

namespace mirn::testing {

class HostileCups {
  public:
    explicit HostileCups(const std::string& mode, bool on_loopback = false) {
        std::string folder =
            (std::filesystem::temp_directory_path() / "mirn-hostile-cups-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) return;
        folder_ = folder;
        socket_ = (folder_ / "cups.sock").string();
        if (on_loopback) port_ = CupsDaemon::free_port();
        auto server = mirn::bounded_command::ChildProcess::start(
            {"/usr/bin/python3",
             {std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_cups.py",
              on_loopback ? "127.0.0.1:" + std::to_string(port_) : socket_, mode}},
            false);
        if (!server) return;
        server_.emplace(std::move(*server));
        if (!on_loopback) named_.emplace(socket_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!listening_ && std::chrono::steady_clock::now() < deadline &&
               !server_->has_ended()) {
            listening_ = on_loopback ? port_accepts(port_) : socket_accepts(socket_);
            if (!listening_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    HostileCups(const HostileCups&) = delete;
    HostileCups& operator=(const HostileCups&) = delete;

    ~HostileCups() {
        server_.reset();
        named_.reset();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    bool listening() const { return listening_; }
    // The socket CUPS_SERVER names.
    const std::string& socket() const { return socket_; }
    // The port it listens on, on the loopback.
    int port() const { return port_; }

  private:
    std::filesystem::path folder_;
    std::string socket_;
    std::optional<mirn::bounded_command::ChildProcess> server_;
    std::optional<CupsServerNamed> named_;
    int port_ = 0;
    bool listening_ = false;

    static bool port_accepts(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return connected;
    }
};

}  // namespace mirn::testing
