/*
 * Runs one background thread that sleeps on a descriptor chosen by the UI thread and calls the
 * wake callback once each time that descriptor becomes ready or its timeout passes. `arm`
 * publishes a new watch under the mutex, bumps a generation counter and nudges the thread through
 * an eventfd. `run` then restarts its poll with the new watch. The generation check drops a result
 * that belongs to a watch already replaced. Clearing the watch after waking makes the thread wait
 * for the next `arm`.
 */
#include "ui/host/bus_watcher.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace mirn::ui::host {

BusWatcher::BusWatcher(std::function<void()> wake)
    : wake_(std::move(wake)), interrupt_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // The thread starts last, once the callback and the interrupt descriptor already exist.
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

// The stop request releases the condition wait, and the interrupt releases a running poll. Joining
// before the close keeps the thread from polling a closed descriptor.
BusWatcher::~BusWatcher() {
    thread_.request_stop();
    interrupt();
    if (thread_.joinable()) thread_.join();
    if (interrupt_fd_ >= 0) close(interrupt_fd_);
}

void BusWatcher::arm(int fd, short events, int timeout_ms) {
    {
        std::lock_guard guard(lock_);
        watch_ = Watch{fd, events, timeout_ms};
        ++generation_;
    }
    // The lock is released first, so the woken thread can take it at once.
    interrupt();
    armed_.notify_one();
}

void BusWatcher::interrupt() {
    if (interrupt_fd_ < 0) return;
    std::uint64_t one = 1;
    // A full counter already holds a pending interrupt; nothing is lost.
    [[maybe_unused]] ssize_t written = write(interrupt_fd_, &one, sizeof one);
}

void BusWatcher::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        Watch watch;
        std::uint64_t generation = 0;
        {
            std::unique_lock guard(lock_);
            // False only when a stop is requested before any watch exists.
            if (!armed_.wait(guard, stop, [&] { return watch_.has_value(); })) return;
            watch = *watch_;
            generation = generation_;
        }
        pollfd fds[2] = {{watch.fd, watch.events, 0}, {interrupt_fd_, POLLIN, 0}};
        // Without an interrupt fd a bounded poll keeps arming and stopping responsive.
        int timeout = watch.timeout_ms;
        if (interrupt_fd_ < 0 && (timeout < 0 || timeout > 50)) timeout = 50;
        int ready = poll(fds, interrupt_fd_ >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (interrupt_fd_ >= 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t drained = read(interrupt_fd_, &count, sizeof count);
            continue;  // re-armed or stopping: look again
        }
        if (ready == 0 && timeout != watch.timeout_ms) continue;  // only the fallback bound
        {
            std::lock_guard guard(lock_);
            // An `arm` that came after the poll returned keeps its watch; the next turn polls it.
            if (generation != generation_) continue;
            // Clearing the watch makes each arm produce at most one wake.
            watch_.reset();
        }
        if (!stop.stop_requested()) wake_();
    }
}

}  // namespace mirn::ui::host
