/*
 * Spawns a command as a child leading its own process group, connects its standard streams to
 * pipes, and owns the child until it is reaped. start rejects arguments holding NUL, resolves the
 * program through find_program_on_path, makes close-on-exec pipes for output, error output and
 * optionally input, then calls posix_spawn with dup2 file actions and reset signal state. The
 * parent keeps non-blocking pipe ends plus a pidfd for the child. has_ended peeks without
 * collecting the exit, so reap can still collect it, and the destructor kills and reaps any child
 * not yet reaped.
 */
#include "bounded_command/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "bounded_command/program_lookup.hpp"

// Passed to posix_spawn so the child gets the parent's environment.
extern char** environ;

namespace bounded_command {
namespace {

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

std::expected<Pipe, int> make_pipe() {
    std::array<int, 2> fds{};
    // O_CLOEXEC keeps the pipes out of the child except where dup2 places them on 0, 1 and 2,
    // since a dup2 copy does not keep close-on-exec.
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) return std::unexpected(errno);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void set_nonblocking(const UniqueFd& fd) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // If F_GETFL fails the descriptor simply stays blocking.
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
}

// Scoped posix_spawn attributes: the child leads a new process group, with every signal at its
// default disposition and none blocked, whatever the spawning thread had set.
class SpawnAttributes {
  public:
    // An empty mask unblocks every signal in the child, a full set resets every signal to its
    // default action, and process group 0 makes the child's group id its own pid, which kill_group
    // relies on.
    SpawnAttributes() {
        ::posix_spawnattr_init(&attr_);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &all);
        ::posix_spawnattr_setpgroup(&attr_, 0);
        ::posix_spawnattr_setflags(
            &attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
    const posix_spawnattr_t* get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_{};
};

class FileActions {
  public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

}  // namespace

std::expected<ChildProcess, Error> ChildProcess::start(const Command& command, bool with_input) {
    const std::string& program = command.program;
    for (std::size_t i = 0; i < command.args.size(); ++i) {
        if (command.args[i].find('\0') != std::string::npos) {
            // The error names the argument counted from 1, the program name being argv[0].
            return std::unexpected(errors::nul_in_argument(program, i + 1));
        }
    }
    auto executable = find_program_on_path(program);
    if (!executable) return std::unexpected(std::move(executable.error()));

    auto output = make_pipe();
    if (!output) return std::unexpected(errors::start_failed(program, output.error()));
    auto error_output = make_pipe();
    if (!error_output) return std::unexpected(errors::start_failed(program, error_output.error()));
    // Without input this stays an empty Pipe, and the invalid write end handed to the child object
    // is never used.
    std::expected<Pipe, int> input = Pipe{};
    if (with_input) input = make_pipe();
    if (!input) return std::unexpected(errors::start_failed(program, input.error()));

    FileActions actions;
    // Without input the child reads /dev/null and sees end-of-file at once instead of sharing the
    // parent's standard input.
    if (with_input) {
        ::posix_spawn_file_actions_adddup2(actions.get(), input->read_end.get(), STDIN_FILENO);
    } else {
        ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    ::posix_spawn_file_actions_adddup2(actions.get(), output->write_end.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), error_output->write_end.get(), STDERR_FILENO);

    std::vector<char*> argv;
    argv.reserve(command.args.size() + 2);
    // argv[0] is the name as given, while the executed file is the resolved path.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawn needs argv to end in a null pointer.
    argv.push_back(nullptr);

    const SpawnAttributes attributes;
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, executable->c_str(), actions.get(), attributes.get(),
                                      argv.data(), environ);
    if (spawned != 0) {
        // posix_spawn reports ENOENT as not_found; every other code goes to start_failed with that
        // code.
        return std::unexpected(spawned == ENOENT ? errors::not_found(program)
                                                 : errors::start_failed(program, spawned));
    }

    // The parent keeps only its own ends; the child's copies close with the Pipe objects.
    set_nonblocking(output->read_end);
    // Non-blocking so a read or write with nothing ready returns EAGAIN instead of stalling the
    // caller.
    set_nonblocking(error_output->read_end);
    if (with_input) set_nonblocking(input->write_end);
    // pidfd_open answers -1 on failure, which leaves exit_fd_ invalid rather than failing the
    // start.
    UniqueFd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return ChildProcess(pid, std::move(input->write_end), std::move(output->read_end),
                        std::move(error_output->read_end), std::move(exit_fd));
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd input, UniqueFd output, UniqueFd error_output,
                           UniqueFd exit_fd) noexcept
    : pid_(pid),
      input_(std::move(input)),
      output_(std::move(output)),
      error_output_(std::move(error_output)),
      exit_fd_(std::move(exit_fd)) {}

// The moved-from object gets pid -1 and counts as reaped, so its destructor does nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(std::exchange(other.reaped_, true)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_output_(std::move(other.error_output_)),
      exit_fd_(std::move(other.exit_fd_)) {}

ChildProcess::~ChildProcess() {
    // Only a child not yet reaped is killed, and it is then reaped so no zombie remains.
    if (pid_ > 0 && !reaped_) {
        kill_group();
        reap();
    }
}

bool ChildProcess::has_ended() const noexcept {
    if (reaped_) return true;
    siginfo_t info{};
    // WNOHANG returns at once and WNOWAIT leaves the child to be collected later; si_pid stays 0
    // when the child has not ended, hence the comparison.
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    return waited == 0 && info.si_pid == pid_;
}

void ChildProcess::kill_group() const noexcept {
    // After a reap the pid may belong to another process, so no signal is sent.
    if (pid_ <= 0 || reaped_) return;
    ::kill(-pid_, SIGKILL);
    // The program may have left the group; it goes too.
    ::kill(pid_, SIGKILL);
}

std::expected<int, int> ChildProcess::reap() noexcept {
    int status = 0;
    pid_t waited = -1;
    do {
        // Blocks until the child ends, retrying when a signal interrupts the wait.
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Set even when the wait fails, so neither kill_group nor the destructor acts on this pid
    // again.
    reaped_ = true;
    if (waited < 0) return std::unexpected(errno);
    // The raw wait status, to be read with WIFEXITED, WEXITSTATUS and related macros.
    return status;
}

}  // namespace bounded_command
