#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rt/task.hpp"

namespace mirn::rt {

// A first-in first-out queue of tasks served by at most `max_threads` threads, started as the
// queue needs them and named "<name>-<index>". A thread that has waited `idle_limit` without
// work ends: what it kept goes back with it (its stack, and the freed memory the allocator holds
// for each thread that frees), so a program that has been busy keeps none of it once it is not.
class ThreadPool {
  public:
    static constexpr std::chrono::milliseconds kDefaultIdleLimit{1000};

    ThreadPool(std::string name, std::size_t max_threads,
               std::chrono::milliseconds idle_limit = kDefaultIdleLimit);
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

    // Queues the task. After shutdown began, or when not a single thread can be started, the
    // task finishes at once with a JoinError instead.
    void submit(std::shared_ptr<detail::TaskBase> task);

    // Takes no more work, cancels the queued tasks and asks the running ones to stop.
    void begin_shutdown() noexcept;
    // begin_shutdown, then waits for every thread to end. Never called from one of its own tasks.
    void shutdown() noexcept;

    // The threads serving the pool now, busy or waiting for work.
    std::size_t live_threads();

  private:
    // One place for a thread; a thread that ended leaves its place to the next one started.
    struct Slot {
        std::thread thread;
        std::shared_ptr<detail::TaskBase> running;
        bool ended = false;
    };

    void serve(std::size_t index);
    // Starts a thread in an ended slot or a new one; the ended thread it replaces, to be joined
    // without the lock. Throws std::system_error when no thread can be started.
    std::thread start_thread();

    const std::string name_;
    const std::size_t max_threads_;
    const std::chrono::milliseconds idle_limit_;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::deque<std::shared_ptr<detail::TaskBase>> queue_;
    std::vector<Slot> slots_;
    std::size_t live_ = 0;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace mirn::rt
