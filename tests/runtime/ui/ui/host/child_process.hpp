#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace mirn::ui::host::testing {

// A program started by a test, its standard output (and, when asked, its errors) on a pipe.
// It is sent SIGTERM when the test process ends, however that ends.
class ChildProcess {
  public:
    struct Options {
        // Run as this user and its group (the test must be root to ask for it).
        std::optional<uid_t> user;
        bool capture_errors = false;
    };

    ChildProcess(std::vector<std::string> args, Options options);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Stops the program if it still runs.
    ~ChildProcess();

    bool started() const { return pid_ > 0; }
    // What the program wrote until it wrote `until` or closed its output, or the limit passed.
    std::string read(std::chrono::milliseconds limit, std::optional<char> until = std::nullopt);
    // The exit status after the program ended by itself within the limit; none otherwise.
    std::optional<int> wait(std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace mirn::ui::host::testing
