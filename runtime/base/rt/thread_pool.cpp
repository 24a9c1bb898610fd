#include "rt/thread_pool.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "rt/thread_name.hpp"

namespace mirn::rt {

ThreadPool::ThreadPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(std::max<std::size_t>(max_threads, 1)) {}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::submit(std::shared_ptr<detail::TaskBase> task) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        task->cancel(JoinError::cancelled("the runtime is shutting down"));
        return;
    }
    queue_.push_back(task);
    if (queue_.size() > idle_ && threads_.size() < max_threads_) {
        const std::size_t index = threads_.size();
        try {
            running_.emplace_back();
            threads_.emplace_back([this, index] { serve(index); });
        } catch (const std::system_error& error) {
            running_.resize(threads_.size());
            if (threads_.empty()) {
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
}

void ThreadPool::begin_shutdown() noexcept {
    std::deque<std::shared_ptr<detail::TaskBase>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
        for (const auto& task : running_) {
            if (task) task->request_stop();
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
        threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
}

void ThreadPool::serve(std::size_t index) {
    set_current_thread_name(fmt::format("{}-{}", name_, index));
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;
        running_[index] = std::move(queue_.front());
        queue_.pop_front();
        const auto task = running_[index];
        lock.unlock();
        task->run();
        lock.lock();
        running_[index].reset();
    }
}

}  // namespace mirn::rt
