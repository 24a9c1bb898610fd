#pragma once

// The method calls a service takes on a test's own bus, as the bus delivers them: dbus-monitor
// watching every call to the service's name, whoever makes it. A mock's own log holds only the
// methods it mocks; this holds the property reads and object listings too.
//
//   BusCalls calls(bus.address(), "org.bluez");
//   ASSERT_TRUE(calls.started());
//   ...  // the page idles
//   EXPECT_LE(calls.count("GetManagedObjects"), 2u);

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/child_process.hpp"

namespace mirn::testing {

class BusCalls {
  public:
    BusCalls(const std::string& address, const std::string& destination) {
        auto monitor = mirn::bounded_command::ChildProcess::start(
            {"/usr/bin/dbus-monitor",
             {"--address", address, "--monitor",
              "type='method_call',destination='" + destination + "'"}},
            false);
        if (!monitor) return;
        monitor_.emplace(std::move(*monitor));
        // The monitor asks the bus to become one before it prints anything; a call made before
        // that would go unseen.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        drain();
    }
    ~BusCalls() {
        if (!monitor_) return;
        monitor_->kill_group();
        (void)monitor_->reap();
    }
    BusCalls(const BusCalls&) = delete;
    BusCalls& operator=(const BusCalls&) = delete;

    bool started() const { return monitor_.has_value(); }

    // The calls of `member` (every call when empty) since the monitor started or was reset.
    std::size_t count(const std::string& member = {}) {
        drain();
        std::size_t n = 0;
        for (const std::string& m : members_) n += member.empty() || m == member ? 1 : 0;
        return n;
    }
    // Forgets the calls seen so far.
    void reset() {
        drain();
        members_.clear();
    }

  private:
    // Takes every whole line printed so far; a call's first line names its member.
    void drain() {
        if (!monitor_) return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(monitor_->output().get(), buffer, sizeof buffer);
            if (n <= 0) break;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t start = 0;
        for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = pending_.substr(start, end - start);
            if (!line.starts_with("method call ")) continue;
            const std::size_t at = line.find("member=");
            if (at != std::string::npos) members_.push_back(line.substr(at + 7));
        }
        pending_.erase(0, start);
    }

    std::optional<mirn::bounded_command::ChildProcess> monitor_;
    std::string pending_;
    std::vector<std::string> members_;
};

}  // namespace mirn::testing
