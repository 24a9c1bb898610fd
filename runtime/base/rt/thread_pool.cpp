/*
 * Runs tasks on threads that start only as queued work outnumbers idle threads, up to
 * max_threads_, and that end after idling for idle_limit_. The queue, slots, idle and live counts
 * and the stopping flag all sit under one mutex. A thread that ends leaves its std::thread in its
 * slot; the next start reuses that slot and hands the old thread back to be joined outside the
 * lock. Shutdown is split into begin_shutdown and shutdown so a runtime can stop several pools
 * before joining any.
 */
#include "rt/thread_pool.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "rt/thread_name.hpp"

namespace mirn::rt {

ThreadPool::ThreadPool(std::string name, std::size_t max_threads,
                       std::chrono::milliseconds idle_limit)
    : name_(std::move(name)),
      max_threads_(std::max<std::size_t>(max_threads, 1)),
      idle_limit_(idle_limit) {}

ThreadPool::~ThreadPool() { shutdown(); }

std::thread ThreadPool::start_thread() {
    // An ended slot is reused before the vector grows, so index is either that slot or the new
    // last one.
    const auto ended = std::find_if(slots_.begin(), slots_.end(),
                                    [](const Slot& slot) { return slot.ended; });
    const auto index = static_cast<std::size_t>(ended - slots_.begin());
    if (ended == slots_.end()) slots_.emplace_back();
    Slot& slot = slots_[index];
    std::thread thread([this, index] { serve(index); });
    // The slot's old thread has already returned from serve; it goes back to submit, which joins
    // it once the lock is released.
    std::thread finished = std::move(slot.thread);
    slot.thread = std::move(thread);
    slot.ended = false;
    ++live_;
    return finished;
}

void ThreadPool::submit(std::shared_ptr<detail::TaskBase> task) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        // A stopping pool takes nothing; the cancel runs outside the lock.
        task->cancel(JoinError::cancelled("the runtime is shutting down"));
        return;
    }
    queue_.push_back(task);
    std::thread finished;
    // A thread starts only when queued tasks exceed idle threads: with 2 idle and 3 queued one
    // starts, with 3 idle the notify below wakes one of them.
    if (queue_.size() > idle_ && live_ < max_threads_) {
        try {
            finished = start_thread();
        } catch (const std::system_error& error) {
            // With other threads still live, a failed start is ignored and the task stays queued
            // for them.
            if (live_ == 0) {
                // Nothing would ever serve the queue: fail the task rather than hang its waiter.
                queue_.pop_back();
                lock.unlock();
                task->cancel(JoinError::failed(
                    fmt::format("could not start a worker thread: {}", error.code().message())));
                return;
            }
        }
    }
    lock.unlock();
    work_ready_.notify_one();
    // A thread that ended has let go of the lock and is on its way out.
    if (finished.joinable()) finished.join();
}

void ThreadPool::begin_shutdown() noexcept {
    std::deque<std::shared_ptr<detail::TaskBase>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // The queue is emptied under the lock, but its tasks are cancelled after it is released.
        dropped.swap(queue_);
        for (const Slot& slot : slots_) {
            // Running tasks are only asked to stop; they end on their own threads.
            if (slot.running) slot.running->request_stop();
        }
    }
    work_ready_.notify_all();
    for (const auto& task : dropped) {
        task->cancel(JoinError::cancelled("the runtime is shutting down"));
    }
}

void ThreadPool::shutdown() noexcept {
    begin_shutdown();
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(mutex_);
        // Threads are moved out under the lock and joined without it, because each serving thread
        // needs the lock to see stopping_ and leave.
        for (Slot& slot : slots_) threads.push_back(std::move(slot.thread));
    }
    for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
    }
}

std::size_t ThreadPool::live_threads() {
    const std::lock_guard lock(mutex_);
    return live_;
}

void ThreadPool::serve(std::size_t index) {
    set_current_thread_name(fmt::format("{}-{}", name_, index));
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        // The predicate form returns false only when the limit passed with no work and no stop.
        const bool woken = work_ready_.wait_for(
            lock, idle_limit_, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        // A woken thread can still find the queue empty: when stopping, since begin_shutdown
        // empties it, or when another thread took the task first.
        if (!woken || queue_.empty()) {
            // Idle for the whole limit, or shutting down: the place is left to the next thread.
            slots_[index].ended = true;
            --live_;
            return;
        }
        // Kept in the slot while it runs, so begin_shutdown can ask it to stop.
        slots_[index].running = std::move(queue_.front());
        queue_.pop_front();
        const auto task = slots_[index].running;
        // The task runs without the lock, so other threads keep submitting and serving meanwhile.
        lock.unlock();
        task->run();
        lock.lock();
        slots_[index].running.reset();
    }
}

}  // namespace mirn::rt
