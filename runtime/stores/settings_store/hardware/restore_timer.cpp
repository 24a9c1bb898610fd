/*
 * Runs the callback once the armed wall-clock deadline passes, on a thread that the first arm
 * starts. arm and run share deadline_ under mutex_. arm replaces the deadline and wakes the thread
 * through changed_. The thread then sleeps until the new moment, or until the next arm if no
 * deadline is set.
 */
#include "settings_store/hardware/restore_timer.hpp"

#include <chrono>
#include <utility>

#include "rt/named_thread.hpp"
#include "settings_store/hardware/display_transaction.hpp"

namespace mirn::settings_store::hardware {

RestoreTimer::RestoreTimer(std::function<void()> on_deadline)
    : on_deadline_(std::move(on_deadline)) {}

RestoreTimer::~RestoreTimer() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void RestoreTimer::arm(std::uint64_t deadline_ms) {
    std::unique_lock lock(mutex_);
    deadline_ = deadline_ms;
    if (!started_) {
        started_ = true;
        auto thread =
            mirn::rt::spawn_named("display-restore", [this](std::stop_token stop) { run(stop); });
        if (thread) thread_ = std::move(*thread);
    }
    lock.unlock();
    changed_.notify_all();
}

void RestoreTimer::run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!deadline_) {
            changed_.wait(lock, stop, [&] { return deadline_.has_value(); });
            continue;
        }
        const std::uint64_t due = *deadline_;
        if (unix_ms() >= due) {
            // The deadline is cleared before the callback runs, and the lock is dropped while it
            // runs, so a callback that arms again sets a fresh deadline that is kept rather than
            // wiped.
            deadline_.reset();
            lock.unlock();
            if (stop.stop_requested()) return;
            on_deadline_();
            lock.lock();
            continue;
        }
        const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(due));
        // The wait ends early when arm sets a different deadline, and the loop then measures the
        // new one.
        changed_.wait_until(lock, stop, at, [&] { return deadline_ != due; });
    }
}

}  // namespace mirn::settings_store::hardware
