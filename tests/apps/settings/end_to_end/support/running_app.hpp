#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

namespace settings::testing {

// A program started with an argument vector and an environment of its own; stopped and reaped
// when dropped.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          int stdout_fd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running() const;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// The real program, headless, on a session bus of its own with a scratch HOME, reached through
// its action host. `error()` says what went wrong when it could not be started.
class RunningApp {
  public:
    static constexpr const char* kInterface = "io.mirn.ActionHost1";

    // Starts the bus; the program is started by `launch`.
    RunningApp();
    ~RunningApp();
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    // Starts the program and waits until its snapshot reports a laid-out window. False, with
    // `error()` set, when it did not within the limit. `extra_env` ("NAME=value" entries) is
    // added to the program's environment, such as the USER it runs as.
    bool launch(std::chrono::milliseconds limit = std::chrono::seconds(20),
                const std::vector<std::string>& extra_env = {});
    // Stops the program (the bus stays).
    void stop();

    // The snapshot text, or none while the program does not answer.
    std::optional<std::string> snapshot();
    // A method of the host with one text argument, answering text.
    std::string call(const char* method, const std::string& argument);
    // Activate: performs an action of an accessibility node, as a person would; the outcome.
    std::string activate(const std::string& id, const std::string& action,
                         const std::string& value = {});
    // Dispatch of a typed action of the application's registry; the outcome.
    std::string dispatch(const std::string& action, const std::string& payload);
    sdbus::IProxy& proxy() { return *proxy_; }
    // The scratch HOME; the simulated device document is state/device.json below it.
    const std::filesystem::path& home() const { return home_; }
    const std::string& error() const { return error_; }
    // The private bus, for further clients, and the program's process (none before launch).
    const std::string& address() const { return address_; }
    pid_t pid() const { return app_ ? app_->pid() : -1; }

  private:
    std::filesystem::path home_;
    std::unique_ptr<Child> bus_;
    std::unique_ptr<Child> app_;
    std::string address_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IProxy> proxy_;
    std::string error_;
};

}  // namespace settings::testing
