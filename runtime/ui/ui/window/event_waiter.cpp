/*
 * Puts the window loop to sleep until an SDL event, a wake or a deadline. On X11 or Wayland it
 * waits inside SDL; on any other driver it sleeps in poll() on an eventfd. Both wake() and a
 * SIGINT or SIGTERM handler write that eventfd. Before each poll, drain() empties the counter and
 * turns a pending signal into SDL_QUIT, so the loop sees a signal like a closed window. Handlers
 * are installed by the constructor and restored by the destructor, and the global fd is shared
 * with the handler.
 */
#include "ui/window/event_waiter.hpp"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace mirn::ui::window {
namespace {

// The waiter that signals reach; one headless window loop runs per process.
std::atomic<int> g_signal_fd{-1};
// Set by the signal handler and cleared by drain() on the loop thread; a volatile sig_atomic_t is
// the type a handler may write.
volatile std::sig_atomic_t g_quit_requested = 0;

// Only async-signal-safe work is done here: set the flag, load the atomic, write(). errno is saved
// and restored, so the interrupted code keeps its own.
extern "C" void on_quit_signal(int) {
    g_quit_requested = 1;
    const int fd = g_signal_fd.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        const int saved = errno;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
        errno = saved;
    }
}

// A null driver name, as before video is initialised, counts as not native, so the eventfd path is
// taken.
bool driver_blocks_natively() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    return std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0;
}

// Rounds up, so 1.2 ms left gives 2 rather than 1 and poll does not return just before the
// deadline. A deadline already past gives 0.
int milliseconds_until(EventWaiter::Clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - EventWaiter::Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

// The wake event type is registered on both paths; a native driver needs no eventfd or signal
// handlers.
EventWaiter::EventWaiter() : wake_type_(SDL_RegisterEvents(1)), native_(driver_blocks_natively()) {
    if (native_) return;
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) return;
    // Published before the handlers are installed, so a signal that arrives at once still finds
    // the fd.
    g_signal_fd.store(wake_fd_);
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    signals_installed_ = ::sigaction(SIGINT, &action, &previous_int_) == 0 &&
                         ::sigaction(SIGTERM, &action, &previous_term_) == 0;
}

EventWaiter::~EventWaiter() {
    if (signals_installed_) {
        ::sigaction(SIGINT, &previous_int_, nullptr);
        ::sigaction(SIGTERM, &previous_term_, nullptr);
    }
    // Clears the global only while it still holds this waiter's fd. The handlers were restored
    // above, so none can write after close.
    int expected = wake_fd_;
    g_signal_fd.compare_exchange_strong(expected, -1);
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

// SDL_PushEvent alone would not end a poll() on the eventfd, so the fd is written as well.
void EventWaiter::wake() {
    SDL_Event event{};
    event.type = wake_type_;
    SDL_PushEvent(&event);
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    }
}

// The fd is non-blocking, so the loop stops at EAGAIN with the counter at zero.
void EventWaiter::drain() {
    std::uint64_t count = 0;
    while (::read(wake_fd_, &count, sizeof count) > 0) {
    }
    if (g_quit_requested != 0) {
        g_quit_requested = 0;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

std::optional<SDL_Event> EventWaiter::wait(std::optional<Clock::time_point> deadline) {
    SDL_Event event{};
    if (native_ || wake_fd_ < 0) {
        // Without an eventfd the headless fallback is SDL's own (polling) wait.
        const int timeout = deadline ? milliseconds_until(*deadline) : -1;
        if (SDL_WaitEventTimeout(&event, timeout) == 1) return event;
        return std::nullopt;
    }
    // Drain comes first, so a signal's SDL_QUIT is queued before the poll. EINTR goes round again;
    // any other poll error returns none.
    for (;;) {
        drain();
        if (SDL_PollEvent(&event) == 1) return event;
        if (deadline && *deadline <= Clock::now()) return std::nullopt;
        pollfd fd{wake_fd_, POLLIN, 0};
        const int timeout = deadline ? milliseconds_until(*deadline) : -1;
        if (::poll(&fd, 1, timeout) < 0 && errno != EINTR) return std::nullopt;
    }
}

}  // namespace mirn::ui::window
