#pragma once

#include <memory>

#include "rt/task.hpp"

namespace mirn::rt {

// Lets its holder stop a task. Aborting asks a running task to stop through its std::stop_token
// (tasks stop cooperatively) and keeps a task that has not started from ever running. Aborting a
// finished task, or through an empty handle, does nothing.
class AbortHandle {
  public:
    AbortHandle() = default;
    explicit AbortHandle(std::shared_ptr<detail::TaskBase> task) : task_(std::move(task)) {}

    void abort() const noexcept {
        if (task_) task_->request_stop();
    }
    bool is_finished() const noexcept { return !task_ || task_->is_finished(); }

  private:
    std::shared_ptr<detail::TaskBase> task_;
};

}  // namespace mirn::rt
