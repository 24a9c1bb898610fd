#pragma once

#include <expected>
#include <memory>
#include <stop_token>
#include <utility>

#include "rt/abort_handle.hpp"
#include "rt/join_error.hpp"
#include "rt/task.hpp"

namespace mirn::rt {

// The waiting side of a task that produces a T. Dropping the handle detaches the task, which runs
// on; its value is then dropped.
template <class T>
class JoinHandle {
  public:
    JoinHandle() = default;
    explicit JoinHandle(std::shared_ptr<detail::Task<T>> task) : task_(std::move(task)) {}

    bool valid() const noexcept { return task_ != nullptr; }
    bool is_finished() const noexcept { return task_ && task_->is_finished(); }

    // Waits for the task and answers its value, or why there is none.
    std::expected<T, JoinError> join() && { return std::move(*this).join(std::stop_token()); }

    // As join(), but gives up as soon as `stop` is requested, with a cancelled error. The task is
    // not stopped by that: it runs to its end and its value is dropped.
    std::expected<T, JoinError> join(std::stop_token stop) && {
        auto task = std::move(task_);
        if (!task) return std::unexpected(JoinError::cancelled("the task handle is empty"));
        if (!task->wait(std::move(stop))) {
            return std::unexpected(JoinError::cancelled("its result is no longer awaited"));
        }
        return task->take_result();
    }

    void abort() const noexcept { abort_handle().abort(); }
    AbortHandle abort_handle() const { return AbortHandle(task_); }

  private:
    std::shared_ptr<detail::Task<T>> task_;
};

}  // namespace mirn::rt
