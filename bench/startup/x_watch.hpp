#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

using Display = struct _XDisplay;
union _XEvent;

namespace settings::testing {
class Child;
}

namespace startup_bench {

using Clock = std::chrono::steady_clock;

// An X server of the benchmark's own (Xvfb on a free display), stopped when dropped.
class XServer {
  public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":<n>", empty when the server did not start.
    const std::string& display() const { return display_; }

  private:
    std::unique_ptr<settings::testing::Child> server_;
    std::string display_;
};

// Watches the top-level windows of a display as a client of its own: when a program's window
// is mapped and when pixels are put into it (the damage extension), with the local time at
// which the server reported each.
class WindowWatch {
  public:
    struct Start {
        Clock::time_point mapped;
        Clock::time_point drawn;
    };

    explicit WindowWatch(const std::string& display);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Empty when the display or its damage extension cannot be used.
    const std::string& error() const { return error_; }

    // Waits for the next top-level window of at least `min_side` pixels a side to be mapped and
    // then drawn into; it is watched from then on.
    std::optional<Start> wait_for_window(int min_side, Clock::time_point deadline);
    // Drops the events received so far, so that the next wait sees only what follows.
    void discard_events();
    // Waits until the watched window is next drawn into.
    std::optional<Clock::time_point> wait_for_drawing(Clock::time_point deadline);
    // Forgets the watched window (its program ended).
    void forget();

  private:
    bool next_event(Clock::time_point deadline, _XEvent& event);

    Display* display_ = nullptr;
    int damage_event_ = 0;
    unsigned long window_ = 0;
    unsigned long damage_ = 0;
    std::string error_;
};

}  // namespace startup_bench
