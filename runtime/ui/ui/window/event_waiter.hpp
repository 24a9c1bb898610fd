#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>

union SDL_Event;

namespace mirn::ui::window {

// Where the window loop sleeps: until an SDL event, a wake from any thread, or a deadline.
// Drivers that can block natively (X11, Wayland) sleep inside SDL. The others (offscreen,
// dummy) produce no input of their own, so the loop sleeps in poll() on an eventfd that wakes
// write; an interrupt or termination signal also writes it and becomes SDL's quit event, so
// an idle headless window never wakes by itself.
class EventWaiter {
  public:
    using Clock = std::chrono::steady_clock;

    // SDL's video subsystem must be initialised.
    EventWaiter();
    ~EventWaiter();
    EventWaiter(const EventWaiter&) = delete;
    EventWaiter& operator=(const EventWaiter&) = delete;

    // The SDL event type that wakes carry.
    std::uint32_t wake_event_type() const { return wake_type_; }
    bool blocks_in_sdl() const { return native_; }

    // Thread-safe.
    void wake();

    // The next event, or none when the deadline passed first. No deadline: wait indefinitely.
    std::optional<SDL_Event> wait(std::optional<Clock::time_point> deadline);

  private:
    void drain();

    std::uint32_t wake_type_;
    bool native_;
    int wake_fd_ = -1;
    bool signals_installed_ = false;
    struct sigaction previous_int_ {};
    struct sigaction previous_term_ {};
};

}  // namespace mirn::ui::window
