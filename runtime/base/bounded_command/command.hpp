#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mirn::bounded_command {

// The output limit every caller of the runner uses.
inline constexpr std::size_t kDefaultOutputLimit = 1'048'576;

// A prepared command: the program (a name looked up on PATH, or a path) and its arguments.
// It always runs from an argument vector, never through a shell.
struct Command {
    std::string program;
    std::vector<std::string> args;
};

// What a finished program left behind. The output limit applies to each stream on its own.
struct Output {
    std::string standard_output;
    std::string standard_error;
    int exit_status = 0;

    bool succeeded() const noexcept { return exit_status == 0; }
};

}  // namespace mirn::bounded_command
