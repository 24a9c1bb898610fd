#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"

namespace mirn::bounded_command {

// Runs `program` (looked up on PATH like execvp) with `args` and waits for it. The program leads
// a process group of its own and reads /dev/null. When it runs past `time_limit`, or writes more
// than `output_limit` bytes to standard output or to standard error, the whole group is killed
// and the run fails. A program ended by a signal is a failure too; any exit status is a finished
// run, so the caller decides what a non-zero status means. The run ends when the program exits,
// even if a process it left running in the background still holds its output open.
std::expected<Output, Error> run(std::string_view program, std::span<const std::string> args,
                                 std::size_t output_limit, std::chrono::milliseconds time_limit);

}  // namespace mirn::bounded_command
