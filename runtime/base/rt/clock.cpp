/*
 * Reads the system clock, truncated to whole seconds since the epoch; a time before the epoch,
 * whose count is negative, gives 0.
 */
#include "rt/clock.hpp"

#include <chrono>

namespace mirn::rt {

std::uint64_t unix_now_secs() {
    const auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
}

}  // namespace mirn::rt
