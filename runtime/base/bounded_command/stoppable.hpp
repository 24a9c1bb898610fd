#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"

namespace mirn::bounded_command {

// Runs `command` as run() does, with `input` (when given) on its standard input, and waits for
// it on the calling thread. A stop requested through `stop` kills the program's process group and
// ends the run with a `stopped` failure, so a worker thread that owns the run can be called off.
// With `environment` (see environment_snapshot) the program is looked up on its PATH and runs
// with it: a worker then never reads the process's environment, which the thread that started
// it may be changing.
std::expected<Output, Error> run_until_stopped(
    const Command& command, std::optional<std::string> input, std::size_t output_limit,
    std::chrono::milliseconds time_limit, std::stop_token stop,
    const std::optional<std::vector<std::string>>& environment = std::nullopt);

// The run never started: the program was missing, refused or could not be executed.
bool is_start_failure(const Error& error);

}  // namespace mirn::bounded_command
