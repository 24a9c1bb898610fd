/*
 * Starts a program behind a keeper through spawn_kept_process, wires its standard streams to pipes
 * and tracks its process group. The resulting ChildProcess owns the pid and the parent's pipe
 * ends, and its destructor kills and reaps whatever has not been reaped. has_ended peeks without
 * collecting, kill_group signals the keeper, and reap untracks the group before it waits.
 */
#include "bounded_command/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "bounded_command/helper_groups.hpp"
#include "bounded_command/helper_keeper.hpp"
#include "bounded_command/program_lookup.hpp"
#include "bounded_command/spawn.hpp"

namespace mirn::bounded_command {
namespace {

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

std::expected<Pipe, int> make_pipe() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) return std::unexpected(errno);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void set_nonblocking(const UniqueFd& fd) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

std::expected<ChildProcess, Error> ChildProcess::start(
    const Command& command, bool with_input,
    const std::optional<std::vector<std::string>>& environment) {
    const std::string& program = command.program;
    // Arguments are checked and the program resolved before any pipe is made, so an invalid or
    // missing program costs no descriptors.
    if (auto checked = check_arguments(command); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto executable = environment ? find_program(program, search_path_of(*environment))
                                  : find_program_on_path(program);
    if (!executable) return std::unexpected(std::move(executable.error()));

    auto output = make_pipe();
    if (!output) return std::unexpected(errors::start_failed(program, output.error()));
    auto error_output = make_pipe();
    if (!error_output) return std::unexpected(errors::start_failed(program, error_output.error()));
    // Without input, an empty Pipe stands in, so the later move of input->write_end still yields
    // an empty descriptor.
    std::expected<Pipe, int> input = Pipe{};
    if (with_input) input = make_pipe();
    if (!input) return std::unexpected(errors::start_failed(program, input.error()));

    const StandardStreams streams{with_input ? input->read_end.get() : -1, output->write_end.get(),
                                  error_output->write_end.get()};
    auto pid = spawn_kept_process(*executable, command, streams, environment);
    if (!pid) return std::unexpected(std::move(pid.error()));
    track_group(*pid);

    // The parent keeps only its own ends; the child's copies close with the Pipe objects.
    set_nonblocking(output->read_end);
    set_nonblocking(error_output->read_end);
    if (with_input) set_nonblocking(input->write_end);
    // pidfd_open is reached through syscall; when it fails the result is -1, so exit_fd() reports
    // an invalid handle rather than making the start fail.
    UniqueFd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));
    return ChildProcess(*pid, std::move(input->write_end), std::move(output->read_end),
                        std::move(error_output->read_end), std::move(exit_fd));
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd input, UniqueFd output, UniqueFd error_output,
                           UniqueFd exit_fd) noexcept
    : pid_(pid),
      input_(std::move(input)),
      output_(std::move(output)),
      error_output_(std::move(error_output)),
      exit_fd_(std::move(exit_fd)) {}

// The moved-from object is left with pid -1 and marked reaped, so its destructor neither kills nor
// waits.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(std::exchange(other.reaped_, true)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_output_(std::move(other.error_output_)),
      exit_fd_(std::move(other.exit_fd_)) {}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        kill_group();
        reap();
    }
}

bool ChildProcess::has_ended() const noexcept {
    if (reaped_) return true;
    siginfo_t info{};
    // WNOWAIT leaves the ended child waitable, so its pid and group id stay reserved until reap(),
    // and WNOHANG makes the call answer at once.
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    return waited == 0 && info.si_pid == pid_;
}

void ChildProcess::kill_group() const noexcept {
    if (pid_ <= 0 || reaped_) return;
    // The keeper ends the helper's whole tree, what left the group included, and then itself.
    ::kill(pid_, kEndTreeNow);
}

std::expected<int, int> ChildProcess::reap() noexcept {
    // Let go before collecting: once collected, the group id may name an unrelated group.
    untrack_group(pid_);
    int status = 0;
    pid_t waited = -1;
    do {
        // Blocks until the keeper exits, retrying whenever a signal interrupts the wait.
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // It is marked reaped even when waitpid fails, so the destructor and kill_group never act on a
    // pid that may no longer be this child.
    reaped_ = true;
    if (waited < 0) return std::unexpected(errno);
    return status;
}

}  // namespace mirn::bounded_command
