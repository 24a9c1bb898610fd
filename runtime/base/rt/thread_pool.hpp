#pragma once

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
// queue needs them and named "<name>-<index>".
class ThreadPool {
  public:
    ThreadPool(std::string name, std::size_t max_threads);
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

  private:
    void serve(std::size_t index);

    const std::string name_;
    const std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::deque<std::shared_ptr<detail::TaskBase>> queue_;
    std::vector<std::thread> threads_;
    std::vector<std::shared_ptr<detail::TaskBase>> running_;  // by thread index
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace mirn::rt
