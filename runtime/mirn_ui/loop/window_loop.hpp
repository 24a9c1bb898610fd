#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mirn_ui/focus/sdl_platform.hpp"
#include "mirn_ui/loop/driver.hpp"
#include "mirn_ui/window/event_waiter.hpp"
#include "mirn_ui/window/window.hpp"
#include "toolkit-bindings/wake_handle.hpp"

namespace mirn::ui::loop {

// The window's event loop: each turn waits for an event, a wake, the earliest deadline or the
// pending tick, then runs events, sync, layout, damage-limited draw and present. While it runs,
// wakes of the process's default wake target reach it; closing the window ends their
// authorisation. SDL's video subsystem must be initialised. UI thread only.
class WindowLoop {
  public:
    static std::expected<std::unique_ptr<WindowLoop>, std::string> open(
        const window::WindowOptions& options, std::unique_ptr<toolkit::Widget> root,
        theme::Theme theme,
        std::shared_ptr<toolkit::WakeTarget> target = toolkit::WakeTarget::process_default());
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    // Runs one turn, waiting at most until `limit` for something to happen (none: as long as
    // it takes). False once the window was asked to close.
    bool run_turn(std::optional<Clock::time_point> limit = std::nullopt);
    // Turns until the window closes.
    void run();

    // Runs on every turn after the events and before sync, so that what it changes is synced,
    // laid out and drawn in the same turn (the action host serves its requests here).
    using TurnHook = std::function<void(Driver&)>;
    void set_turn_hook(TurnHook hook) { turn_hook_ = std::move(hook); }

    Driver& driver() { return *driver_; }
    window::Window& window() { return *window_; }
    std::uint64_t frames() const { return frames_; }
    bool closed() const { return closed_; }

  private:
    WindowLoop(std::unique_ptr<window::Window> window, std::unique_ptr<Driver> driver,
               std::shared_ptr<toolkit::WakeTarget> target);
    void dispatch(const SDL_Event& event);
    void close();

    std::unique_ptr<window::Window> window_;
    std::unique_ptr<Driver> driver_;
    std::unique_ptr<window::EventWaiter> waiter_;
    std::shared_ptr<toolkit::WakeTarget> target_;
    TurnHook turn_hook_;
    focus::SdlTextInput text_input_;
    std::uint64_t frames_ = 0;
    std::uint64_t drawn_generation_ = 0;
    bool closed_ = false;
};

}  // namespace mirn::ui::loop
