#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "collab/document.hpp"
#include "toolkit/wake_handle.hpp"
#include "ui/focus/sdl_platform.hpp"
#include "ui/host/action_dispatcher.hpp"
#include "ui/host/action_host.hpp"
#include "ui/host/bus_host.hpp"
#include "ui/loop/driver.hpp"
#include "ui/loop/idle_release.hpp"
#include "ui/loop/key_gate.hpp"
#include "ui/loop/presented_frames.hpp"
#include "ui/window/event_waiter.hpp"
#include "ui/window/window.hpp"

namespace mirn::ui::atspi {
class Bridge;
struct BridgeTurn;
}  // namespace mirn::ui::atspi

namespace mirn::ui::loop {

// What the application gives the loop to serve automation and its own controls with.
struct Automation {
    std::string app_id;
    // The application's control document, handed to every sync; none: the driver keeps one.
    collab::Document* document = nullptr;
    // The application's typed actions ("settings.action"); none when it registered none.
    host::ActionDispatcher* dispatcher = nullptr;
};

// The window's event loop: each turn waits for an event, a wake, the earliest deadline or the
// pending tick, then runs events, the action host (bus requests, then the invocations the
// controls queued), sync, layout, damage-limited draw and present. It owns the window's one
// action host, which exists with or without a session bus. While it runs, wakes of the
// process's default wake target reach it; closing the window ends their authorisation. SDL's
// video subsystem must be initialised. UI thread only.
class WindowLoop {
  public:
    static std::expected<std::unique_ptr<WindowLoop>, std::string> open(
        const window::WindowOptions& options, std::unique_ptr<mirn::toolkit::Widget> root,
        theme::Theme theme, Automation automation = {},
        std::shared_ptr<mirn::toolkit::WakeTarget> target =
            mirn::toolkit::WakeTarget::process_default());
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    // Runs one turn, waiting at most until `limit` for something to happen (none: as long as
    // it takes). False once the window was asked to close.
    bool run_turn(std::optional<Clock::time_point> limit = std::nullopt);
    // Turns until the window closes.
    void run();

    // Serves the action host on the session bus (the environment's, or `address`); false, after
    // one warning, when no bus can be used: the window then runs on without it.
    bool serve_bus(std::optional<std::string> address = std::nullopt);
    // Offers the window to screen readers on the desktop's accessibility bus, which is looked
    // for off the UI thread; without one the window runs on as before.
    void serve_accessibility();

    Driver& driver() { return *driver_; }
    // The screen reader bridge, none before `serve_accessibility` or when it is turned off.
    const atspi::Bridge* accessibility_bridge() const { return bridge_.get(); }
    host::ActionHost& action_host() { return host_; }
    window::Window& window() { return *window_; }
    std::uint64_t frames() const { return frames_; }
    bool closed() const { return closed_; }

  private:
    WindowLoop(std::unique_ptr<window::Window> window, std::unique_ptr<Driver> driver,
               Automation automation, std::shared_ptr<mirn::toolkit::WakeTarget> target);
    // Wipes the event's text once it is delivered or held.
    void dispatch(SDL_Event& event);
    // Hands an input event to the tree, then wipes its text.
    void deliver(SDL_Event& event);
    // Asks assistive technology about a key; the ticket of the question, 0 when none was asked.
    std::uint64_t offer_key(const SDL_Event& event);
    bool focused_is_secret() const;
    void serve_automation();
    // `ask_busy`: whether the window waits for work in hand is worked out (only the end of a turn
    // reads it).
    atspi::BridgeTurn bridge_turn(bool ask_busy = false);
    void close();

    std::unique_ptr<window::Window> window_;
    std::unique_ptr<Driver> driver_;
    std::unique_ptr<window::EventWaiter> waiter_;
    std::shared_ptr<mirn::toolkit::WakeTarget> target_;
    Automation automation_;
    host::ActionHost host_;
    host::FrameSaver save_frame_;
    host::Activator activate_;
    host::TreeCompleter complete_tree_;
    host::PressTaker take_press_;
    std::function<bool(std::string_view)> grab_focus_;
    // Declared after the host it serves, so it goes first.
    std::unique_ptr<host::BusHost> bus_;
    std::unique_ptr<atspi::Bridge> bridge_;
    focus::SdlTextInput text_input_;
    KeyGate key_gate_;
    IdleRelease idle_release_;
    PresentedFrames presented_;
    std::uint64_t frames_ = 0;
    std::uint64_t drawn_generation_ = 0;
    bool closed_ = false;
    bool synced_once_ = false;
    // The window has the keyboard (the window system's input focus).
    bool has_keyboard_ = false;
};

}  // namespace mirn::ui::loop
