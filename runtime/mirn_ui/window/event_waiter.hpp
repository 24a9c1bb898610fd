#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

union SDL_Event;

namespace mirn::ui::window {

// Where the window loop sleeps: until an SDL event, a wake from any thread, or a deadline.
// Drivers that can block natively (X11, Wayland) sleep inside SDL; the others (offscreen,
// dummy) produce no input of their own, so the loop sleeps on a condition variable that wakes
// signal, and looks at SDL's queue twice a second for anything else (a quit request).
class EventWaiter {
  public:
    using Clock = std::chrono::steady_clock;

    // SDL's video subsystem must be initialised.
    EventWaiter();

    // The SDL event type that wakes carry.
    std::uint32_t wake_event_type() const { return wake_type_; }
    bool blocks_in_sdl() const { return native_; }

    // Thread-safe.
    void wake();

    // The next event, or none when the deadline passed first. No deadline: wait indefinitely.
    std::optional<SDL_Event> wait(std::optional<Clock::time_point> deadline);

  private:
    std::uint32_t wake_type_;
    bool native_;
    std::mutex lock_;
    std::condition_variable woken_cv_;
    bool woken_ = false;
};

}  // namespace mirn::ui::window
