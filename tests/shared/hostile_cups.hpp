#pragma once

// A hostile CUPS server for tests: tests/fixtures/os_actions/hostile_cups.py in one of its modes,
// listening on a socket in a scratch folder of the test's own. While the object lives
// CUPS_SERVER names its socket, so libcups talks to it and never to the machine's print system.
//
//   HostileCups cups("huge");
//   ASSERT_TRUE(cups.listening());

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "bounded_command/child_process.hpp"
#include "shared/cups_daemon.hpp"

namespace mirn::testing {

class HostileCups {
  public:
    explicit HostileCups(const std::string& mode) {
        std::string folder =
            (std::filesystem::temp_directory_path() / "mirn-hostile-cups-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) return;
        folder_ = folder;
        socket_ = (folder_ / "cups.sock").string();
        auto server = mirn::bounded_command::ChildProcess::start(
            {"/usr/bin/python3",
             {std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_cups.py", socket_, mode}},
            false);
        if (!server) return;
        server_.emplace(std::move(*server));
        named_.emplace(socket_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!listening_ && std::chrono::steady_clock::now() < deadline &&
               !server_->has_ended()) {
            listening_ = socket_accepts(socket_);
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

  private:
    std::filesystem::path folder_;
    std::string socket_;
    std::optional<mirn::bounded_command::ChildProcess> server_;
    std::optional<CupsServerNamed> named_;
    bool listening_ = false;
};

}  // namespace mirn::testing
