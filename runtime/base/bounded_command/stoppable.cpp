/*
 * Runs a command under supervise with an eventfd as its stop: a stop_callback writes to the
 * eventfd when the token fires, and supervise kills the program's group once it turns readable. It
 * also sorts errors into those where the program never started.
 */
#include "bounded_command/stoppable.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "bounded_command/child_process.hpp"
#include "bounded_command/stop_scope.hpp"
#include "bounded_command/supervise.hpp"
#include "rt/unique_fd.hpp"

namespace mirn::bounded_command {

using mirn::rt::UniqueFd;

std::expected<Output, Error> run_until_stopped(
    const Command& command, std::optional<std::string> input, std::size_t output_limit,
    std::chrono::milliseconds time_limit, std::stop_token stop,
    const std::optional<std::vector<std::string>>& environment) {
    // Made before the child starts, so a failure here leaves no process behind to reap.
    UniqueFd stop_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop_fd.valid()) return std::unexpected(errors::start_failed(command.program, errno));
    // A stop already requested spawns nothing and is answered as stopped.
    if (stop.stop_requested()) return std::unexpected(errors::stopped(command.program));
    auto child = ChildProcess::start(command, input.has_value(), environment);
    if (!child) return std::unexpected(std::move(child.error()));
    // Runs at once when the stop was requested in between.
    const std::stop_callback on_stop(stop, [fd = stop_fd.get()] { signal_stop(fd); });
    return supervise(*child, command.program, input.value_or(std::string()),
                     Limits{output_limit, time_limit}, stop_fd.get());
}

// Only these three kinds mean no program ran; every other kind comes from a program that did
// start.
bool is_start_failure(const Error& error) {
    switch (error.kind()) {
        case ErrorKind::invalid_command:
        case ErrorKind::not_found:
        case ErrorKind::start_failed:
            return true;
        default:
            return false;
    }
}

}  // namespace mirn::bounded_command
