/*
 * Each scope swaps its token into a thread-local slot and puts the outer one back when destroyed,
 * so scopes nest per thread.
 */
#include "bounded_command/stop_scope.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace mirn::bounded_command {
namespace {

thread_local std::stop_token innermost_stop;

}  // namespace

StopScope::StopScope(std::stop_token stop)
    : outer_(std::exchange(innermost_stop, std::move(stop))) {}

StopScope::~StopScope() { innermost_stop = std::move(outer_); }

std::stop_token scoped_stop() { return innermost_stop; }

void signal_stop(int fd) noexcept {
    const std::uint64_t one = 1;
    // Retries only when interrupted; any other write failure is ignored.
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace mirn::bounded_command
