/*
 * Lets a task finish exactly once: claim() admits only the first of run() or cancel(), and each
 * ends in finish(), which sets the finished flag and wakes every waiter.
 */
#include "rt/task.hpp"

#include <exception>

namespace mirn::rt::detail {

void TaskBase::run() noexcept {
    if (!claim()) return;
    // A stop requested before a thread picked the task up gives a cancelled result without running
    // the body.
    if (stop_.stop_requested()) {
        fail(JoinError::cancelled("it was aborted before it started"));
    } else {
        try {
            execute(stop_.get_token());
        } catch (const std::exception& error) {
            fail(JoinError::failed(error.what()));
        } catch (...) {
            fail(JoinError::failed_unknown());
        }
    }
    finish();
}

void TaskBase::cancel(const JoinError& why) noexcept {
    if (!claim()) return;
    fail(why);
    finish();
}

bool TaskBase::wait(std::stop_token stop) const {
    std::unique_lock lock(mutex_);
    return done_.wait(lock, stop, [this] { return is_finished(); });
}

void TaskBase::finish() noexcept {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex so a waiter between checking the flag and sleeping cannot miss the
        // notify.
        finished_.store(true, std::memory_order_release);
    }
    done_.notify_all();
}

}  // namespace mirn::rt::detail
