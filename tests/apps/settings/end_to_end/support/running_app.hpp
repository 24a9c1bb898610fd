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
    // Sends `signal` and waits `limit` at most for the program to end: its wait status, or none
    // when it did not end in time (it is then killed when dropped).
    std::optional<int> end(int signal, std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
};

// The real program, headless, on a session bus of its own with a scratch HOME, reached through
// its action host. `error()` says what went wrong when it could not be started.
//
// Every run finds logging fakes of the programs that would change or restart the machine first
// on its PATH: bootc, systemctl, journalctl, reboot, shutdown, poweroff and fwupdmgr. Each
// appends its name and arguments to a call log and answers what the test gave it; unanswered,
// bootc exits 1 and the others exit 0 without output. The screen reader bridge is off
// (NO_AT_BRIDGE=1) unless the test's environment turns it on.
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
    // added to the program's environment, such as the USER it runs as; an entry replaces the
    // default of the same name (PATH).
    bool launch(std::chrono::milliseconds limit = std::chrono::seconds(20),
                const std::vector<std::string>& extra_env = {});
    // The two halves of `launch`: start the program (on the X display given, headless when
    // none), then wait for its action host to report the window.
    bool start(const std::optional<std::string>& display = std::nullopt,
               const std::vector<std::string>& extra_env = {});
    bool wait_ready(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Stops the program (the bus stays).
    void stop();
    // Sends `signal` to the program and waits `limit` at most for it to end: its wait status, or
    // none when it did not end in time.
    std::optional<int> end(int signal, std::chrono::milliseconds limit);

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
    // What the fake `program` prints on standard output (and standard error) and the status it
    // exits with, from the next call on.
    void answer_fake(const std::string& program, const std::string& standard_output,
                     int exit_status, const std::string& standard_error = {});
    // The fakes' calls so far, one "program arg..." line each.
    std::vector<std::string> fake_calls() const;
    // Adds a logging fake of `program`, which exits 0 without output unless answered.
    void add_fake(const std::string& program);
    // Takes the fake `program` away, for a machine where it is not installed; with the folder
    // below as the whole PATH, nothing else stands in for it. The other fakes need no PATH.
    void remove_fake(const std::string& program);
    std::filesystem::path fakes_folder() const;

    // The scratch HOME; the simulated device document is state/device.json below it.
    const std::filesystem::path& home() const { return home_; }
    // The program's process id while it runs, else -1.
    pid_t pid() const { return app_ ? app_->pid() : -1; }
    const std::string& error() const { return error_; }
    // The private bus, for further clients.
    const std::string& address() const { return address_; }
    // The bus's only service folder: a ".service" file put there can be activated on it.
    std::filesystem::path service_dir() const { return home_ / "bus-services"; }

  private:
    void make_fakes();

    std::filesystem::path home_;
    std::unique_ptr<Child> bus_;
    std::unique_ptr<Child> app_;
    std::string address_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IProxy> proxy_;
    std::string error_;
};

}  // namespace settings::testing
