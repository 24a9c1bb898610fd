#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"
#include "rt/unique_fd.hpp"

namespace mirn::bounded_command {

using mirn::rt::UniqueFd;

// A started program, under a keeper that leads a process group of its own (see helper_keeper.hpp),
// with the parent's ends of its pipes (non-blocking, close-on-exec). The pid, the exit handle and
// the wait status are the keeper's, which ends as the program did once nothing the program started
// is left. It is always reaped: dropping a child that has not been collected ends its whole tree
// and waits for it, so no path leaves a zombie or a descendant behind.
class ChildProcess {
  public:
    // Starts the program with its standard input on a pipe (`with_input`) or on /dev/null. With
    // `environment` ("NAME=value" entries) the program is looked up on its PATH and runs with it,
    // and the process's own environment is not read.
    static std::expected<ChildProcess, Error> start(
        const Command& command, bool with_input,
        const std::optional<std::vector<std::string>>& environment = std::nullopt);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    UniqueFd& input() noexcept { return input_; }
    UniqueFd& output() noexcept { return output_; }
    UniqueFd& error_output() noexcept { return error_output_; }
    // Readable once the program has ended; invalid when the kernel offers no process handles.
    int exit_fd() const noexcept { return exit_fd_.get(); }

    // True once the program has ended. It stays uncollected, so its process group id stays
    // reserved and kill_group() cannot reach an unrelated group.
    bool has_ended() const noexcept;
    // Kills the program and every process it started, in its group or not. Only before reap().
    void kill_group() const noexcept;
    // Waits for the program to end, collects it and answers its wait status (or the errno of a
    // failed wait, such as ECHILD when the process ignores SIGCHLD).
    std::expected<int, int> reap() noexcept;

  private:
    ChildProcess(pid_t pid, UniqueFd input, UniqueFd output, UniqueFd error_output,
                 UniqueFd exit_fd) noexcept;

    pid_t pid_ = -1;
    bool reaped_ = false;
    UniqueFd input_;
    UniqueFd output_;
    UniqueFd error_output_;
    UniqueFd exit_fd_;
};

}  // namespace mirn::bounded_command
