/*
 * Starts a program through posix_spawn with its three standard streams placed, and builds the
 * null-terminated argument and environment vectors that the keeper's start uses too.
 * check_arguments runs first, because a C string ends at its first NUL. ExecVectors only points
 * into the Command's and the environment's strings, so both must outlive it.
 */
#include "bounded_command/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace mirn::bounded_command {
namespace {

// Scoped posix_spawn attributes: the child leads a new process group, with every signal at its
// default disposition and none blocked.
class SpawnAttributes {
  public:
    // The empty mask and every signal reset to default undo whatever the parent blocked or
    // ignored. Process group 0 makes the child's own pid its group id, so the whole group can be
    // signalled.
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

    void assign(int target, int fd, int null_flags) {
        // Any other negative value adds no action, so the child keeps the stream it inherits.
        if (fd >= 0) {
            ::posix_spawn_file_actions_adddup2(&actions_, fd, target);
        } else if (fd == kDevNull) {
            ::posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", null_flags, 0);
        }
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

}  // namespace

ExecVectors::ExecVectors(const Command& command,
                         const std::optional<std::vector<std::string>>& environment) {
    // argv[0] is the program name as given, then each argument, then the terminating null pointer.
    argv_.reserve(command.args.size() + 2);
    argv_.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& arg : command.args) argv_.push_back(const_cast<char*>(arg.c_str()));
    argv_.push_back(nullptr);
    // With no environment, envp_ stays empty and envp() falls back to environ. An empty
    // environment still gets its null terminator, so the child starts with no variables.
    if (environment) {
        envp_.reserve(environment->size() + 1);
        for (const std::string& entry : *environment) {
            envp_.push_back(const_cast<char*>(entry.c_str()));
        }
        envp_.push_back(nullptr);
    }
}

char* const* ExecVectors::envp() const { return envp_.empty() ? environ : envp_.data(); }

std::expected<void, Error> check_arguments(const Command& command) {
    for (std::size_t i = 0; i < command.args.size(); ++i) {
        if (command.args[i].find('\0') != std::string::npos) {
            // The program counts as index 0, so the first argument is reported as 1.
            return std::unexpected(errors::nul_in_argument(command.program, i + 1));
        }
    }
    return {};
}

std::expected<pid_t, Error> spawn_process(
    const std::filesystem::path& executable, const Command& command, StandardStreams streams,
    const std::optional<std::vector<std::string>>& environment) {
    if (auto checked = check_arguments(command); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    FileActions actions;
    actions.assign(STDIN_FILENO, streams.input, O_RDONLY);
    actions.assign(STDOUT_FILENO, streams.output, O_WRONLY);
    actions.assign(STDERR_FILENO, streams.error_output, O_WRONLY);

    const ExecVectors vectors(command, environment);
    const SpawnAttributes attributes;
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, executable.c_str(), actions.get(), attributes.get(),
                                      vectors.argv(), vectors.envp());
    // posix_spawn returns the error number instead of setting errno. ENOENT means the executable
    // path is missing, so it becomes not_found.
    if (spawned != 0) {
        return std::unexpected(spawned == ENOENT ? errors::not_found(command.program)
                                                 : errors::start_failed(command.program, spawned));
    }
    return pid;
}

}  // namespace mirn::bounded_command
