/*
 * Converts the time left before a monotonic deadline into a poll timeout.
 */
#include "net/deadline.hpp"

#include <algorithm>
#include <limits>

namespace mirn::net {

int Deadline::poll_timeout_ms() const {
    const auto left = at_ - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // Clamped so that a deadline about 25 days away or more still fits poll's int.
    return static_cast<int>(std::min<long long>(ms, std::numeric_limits<int>::max()));
}

}  // namespace mirn::net
