#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"

namespace mirn::bounded_command {

// Where a standard stream of a new program leads: one of these, or a descriptor of the caller's
// that the program gets a copy of.
inline constexpr int kDevNull = -1;
inline constexpr int kInherited = -2;  // the caller's own stream

struct StandardStreams {
    int input = kDevNull;
    int output = kDevNull;
    int error_output = kDevNull;
};

// The argument and environment vectors a new program is started with, pointing into `command` and
// `environment` (the process's own environment when none is given), which must outlive them.
class ExecVectors {
  public:
    ExecVectors(const Command& command,
                const std::optional<std::vector<std::string>>& environment);
    char* const* argv() const { return argv_.data(); }
    char* const* envp() const;

  private:
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

// Refuses an argument the kernel cannot carry (one holding a NUL byte).
std::expected<void, Error> check_arguments(const Command& command);

// Starts `executable` with `command`'s argument vector (argv[0] is the program as named) as the
// leader of a new process group, with every signal at its default and none blocked, whatever the
// spawning thread had set, and with `environment` ("NAME=value" entries) in place of the caller's
// when given. Answers its pid and leaves the program unsupervised: the caller owns its lifetime
// and reaps it (run, spawn_prepared and start_detached do; a test's long-running server does).
std::expected<pid_t, Error> spawn_process(
    const std::filesystem::path& executable, const Command& command, StandardStreams streams,
    const std::optional<std::vector<std::string>>& environment = std::nullopt);

}  // namespace mirn::bounded_command
