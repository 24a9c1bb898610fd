#pragma once

#include <atomic>
#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "rt/join_error.hpp"

namespace mirn::rt::detail {

// The shared state of one task: its stop request, whether it has finished, and a way to wait.
class TaskBase {
  public:
    TaskBase() = default;
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;
    virtual ~TaskBase() = default;

    // Runs the body on the calling thread, unless stop was requested before it started; a body
    // that throws finishes with a failed JoinError.
    void run() noexcept;
    // Finishes a task that will never run.
    void cancel(const JoinError& why) noexcept;

    void request_stop() noexcept { stop_.request_stop(); }
    bool is_finished() const noexcept { return finished_.load(std::memory_order_acquire); }
    // Waits for the task to finish; false when `stop` was requested first.
    bool wait(std::stop_token stop) const;

  protected:
    virtual void execute(std::stop_token stop) = 0;
    virtual void fail(JoinError why) noexcept = 0;

  private:
    bool claim() noexcept { return !claimed_.exchange(true, std::memory_order_acq_rel); }
    void finish() noexcept;

    std::stop_source stop_;
    std::atomic<bool> claimed_{false};
    std::atomic<bool> finished_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable_any done_;
};

template <class T>
class Task final : public TaskBase {
  public:
    using Body = std::move_only_function<T(std::stop_token)>;
    using Result = std::expected<T, JoinError>;

    explicit Task(Body body) : body_(std::move(body)) {}

    // The outcome; only after the task has finished, and only once.
    Result take_result() { return std::move(*result_); }

  private:
    void execute(std::stop_token stop) override {
        // The body goes as soon as it has run, so what it captured is released on this thread.
        Body body = std::move(body_);
        if constexpr (std::is_void_v<T>) {
            body(std::move(stop));
            result_.emplace();
        } else {
            result_.emplace(body(std::move(stop)));
        }
    }
    void fail(JoinError why) noexcept override {
        body_ = nullptr;
        result_.emplace(std::unexpected(std::move(why)));
    }

    Body body_;
    std::optional<Result> result_;
};

// Adapts a callable taking a std::stop_token, or nothing, to one that takes the token.
template <class F>
auto taking_stop_token(F&& f) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_invocable_v<Fn&, std::stop_token>) {
        return Fn(std::forward<F>(f));
    } else {
        return [fn = Fn(std::forward<F>(f))](std::stop_token) mutable { return std::invoke(fn); };
    }
}

template <class F>
using task_result_t =
    std::invoke_result_t<decltype(taking_stop_token(std::declval<F>()))&, std::stop_token>;

}  // namespace mirn::rt::detail
