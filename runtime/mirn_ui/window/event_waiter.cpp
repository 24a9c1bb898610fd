/*
 * Waits for the next SDL event up to an optional deadline, and lets another thread end the wait
 * through wake. On the x11 and wayland drivers SDL's timed wait blocks. Elsewhere the code polls
 * SDL's queue and sleeps on a condition variable between looks.
 */
#include "mirn_ui/window/event_waiter.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace mirn::ui::window {
namespace {

// How long a sleep on a driver without native waiting lasts before SDL's queue is looked at.
constexpr auto kQueueLook = std::chrono::milliseconds(500);

bool driver_blocks_natively() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    return std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0;
}

}  // namespace

EventWaiter::EventWaiter() : wake_type_(SDL_RegisterEvents(1)), native_(driver_blocks_natively()) {}

void EventWaiter::wake() {
    SDL_Event event{};
    event.type = wake_type_;
    SDL_PushEvent(&event);
    {
        std::lock_guard guard(lock_);
        woken_ = true;
    }
    woken_cv_.notify_one();
}

std::optional<SDL_Event> EventWaiter::wait(std::optional<Clock::time_point> deadline) {
    SDL_Event event{};
    if (native_) {
        int timeout = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            // Rounding up keeps 0.3 ms left from becoming a 0 ms poll. A passed deadline clamps to
            // 0, and the cap keeps the count inside int.
            timeout = static_cast<int>(std::clamp<long long>(left, 0, INT32_MAX));
        }
        if (SDL_WaitEventTimeout(&event, timeout) == 1) return event;
        return std::nullopt;
    }
    for (;;) {
        {
            std::lock_guard guard(lock_);
            // The flag is cleared before the poll, so a wake that lands after the poll still ends
            // the sleep below at once.
            woken_ = false;
        }
        if (SDL_PollEvent(&event) == 1) return event;
        const auto now = Clock::now();
        if (deadline && *deadline <= now) return std::nullopt;
        auto until = now + kQueueLook;
        if (deadline) until = std::min(until, *deadline);
        std::unique_lock guard(lock_);
        // Other events raise no flag, so the sleep is capped at kQueueLook to look at the queue
        // again.
        woken_cv_.wait_until(guard, until, [this] { return woken_; });
    }
}

}  // namespace mirn::ui::window
