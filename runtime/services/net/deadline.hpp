#pragma once

#include <chrono>

namespace mirn::net {

using Clock = std::chrono::steady_clock;

// A point in monotonic time after which a network step gives up.
class Deadline {
  public:
    explicit Deadline(Clock::time_point at) : at_(at) {}

    static Deadline after(Clock::duration limit) { return Deadline(Clock::now() + limit); }

    Clock::time_point at() const { return at_; }
    bool passed() const { return Clock::now() >= at_; }

    // Milliseconds left, rounded up so that a poll never returns just before the deadline;
    // 0 once it has passed.
    int poll_timeout_ms() const;

  private:
    Clock::time_point at_;
};

}  // namespace mirn::net
