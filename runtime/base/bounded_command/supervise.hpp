#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "bounded_command/child_process.hpp"
#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"

namespace mirn::bounded_command {

struct Limits {
    std::size_t output_bytes = kDefaultOutputLimit;  // per stream
    std::chrono::milliseconds time{0};
};

// Feeds `input` to the program, drains its standard output and standard error together (so
// neither pipe can fill up and stall it), and collects it once it exits; output that processes it
// left running write later is not waited for. Reaching the time or the output limit, or a readable
// `stop_fd` (-1: none), kills the program's whole process group. Exit by a signal is a failure.
// The child is reaped on every path.
std::expected<Output, Error> supervise(ChildProcess& child, std::string_view program,
                                       std::string_view input, const Limits& limits,
                                       int stop_fd = -1);

}  // namespace mirn::bounded_command
