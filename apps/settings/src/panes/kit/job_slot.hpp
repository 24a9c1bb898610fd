#pragma once

// One kind of background job of a pane: at most one task of the kind runs, and a result reaches
// the pane only when it belongs to the newest request of that kind and the window still takes
// publications. Anything else is dropped without a trace.
//
//   JobSlot<NetworkStatus> query_job;
//   query_job.spawn([](JobTicket<NetworkStatus> ticket, std::stop_token) {
//       ticket.publish(read_status());
//   });
//   ...  // at sync
//   if (auto status = query_job.poll()) show(*status);

#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "mirn_rt/abort_handle.hpp"
#include "mirn_rt/app.hpp"
#include "mirn_rt/runtime.hpp"
#include "toolkit-bindings/wake_handle.hpp"

namespace settings {

namespace job_detail {

// The unbounded channel from the tasks to the slot. Sending fails once the slot is gone.
template <class T>
struct Channel {
    std::mutex lock;
    std::deque<std::pair<std::uint64_t, T>> queue;
    bool receiver_alive = true;

    bool send(std::uint64_t generation, T value) {
        std::lock_guard guard(lock);
        if (!receiver_alive) return false;
        queue.emplace_back(generation, std::move(value));
        return true;
    }

    std::optional<std::pair<std::uint64_t, T>> try_receive() {
        std::lock_guard guard(lock);
        if (queue.empty()) return std::nullopt;
        auto front = std::move(queue.front());
        queue.pop_front();
        return front;
    }

    void close() {
        std::lock_guard guard(lock);
        receiver_alive = false;
        queue.clear();
    }
};

}  // namespace job_detail

// What a task carries to hand its result back. Thread-safe to move to a runtime thread.
template <class T>
class JobTicket {
  public:
    // Sends the result while the ticket's generation is still the newest and publication is
    // authorised, then wakes the window. False when the result was dropped.
    bool publish(T value) && {
        if (generation_ == 0 || counter_->load() != generation_) return false;
        if (!wake_.authorize_publication()) return false;
        if (!channel_->send(generation_, std::move(value))) return false;
        if (counter_->load() != generation_) return false;
        wake_.wake();
        return true;
    }

    std::uint64_t generation() const { return generation_; }

  private:
    template <class>
    friend class JobSlot;

    JobTicket(std::shared_ptr<job_detail::Channel<T>> channel,
              std::shared_ptr<std::atomic<std::uint64_t>> counter, std::uint64_t generation,
              toolkit::WakeHandle wake)
        : channel_(std::move(channel)),
          counter_(std::move(counter)),
          generation_(generation),
          wake_(std::move(wake)) {}

    std::shared_ptr<job_detail::Channel<T>> channel_;
    std::shared_ptr<std::atomic<std::uint64_t>> counter_;
    std::uint64_t generation_;
    toolkit::WakeHandle wake_;
};

// Owned by a pane and used on the UI thread only.
template <class T>
class JobSlot {
  public:
    // The last generation a slot issues: the counter stops short of wrapping.
    static constexpr std::uint64_t kLastGeneration = std::numeric_limits<std::uint64_t>::max() - 1;

    JobSlot() : JobSlot(toolkit::WakeHandle::create()) {}
    explicit JobSlot(toolkit::WakeHandle wake) : wake_(std::move(wake)) {}

    JobSlot(const JobSlot&) = delete;
    JobSlot& operator=(const JobSlot&) = delete;

    // Dropping the slot stops the task in flight and refuses every later result.
    ~JobSlot() {
        if (task_) task_->abort();
        channel_->close();
    }

    // A ticket for a new generation, after stopping the task in flight; none while the window
    // takes no publications or once the generations are used up.
    std::optional<JobTicket<T>> begin() {
        if (!wake_.authorize_publication()) return std::nullopt;
        if (task_) {
            task_->abort();
            task_.reset();
        }
        std::uint64_t generation = counter_->load();
        do {
            if (generation >= kLastGeneration) return std::nullopt;
        } while (!counter_->compare_exchange_weak(generation, generation + 1));
        current_ = generation + 1;
        return JobTicket<T>(channel_, counter_, generation + 1, wake_);
    }

    // Starts `job` (called with the ticket and a stop token) as a task on `runtime`, replacing
    // the job in flight. False, with the job dropped unstarted, when begin() gives no ticket.
    template <class Job>
    bool spawn(Job job, mirn::rt::Runtime& runtime) {
        auto ticket = begin();
        if (!ticket) return false;
        task_ = runtime.spawn(
            [job = std::move(job), ticket = std::move(*ticket)](std::stop_token stop) mutable {
                job(std::move(ticket), std::move(stop));
            });
        return true;
    }

    // As above, on the shared runtime.
    template <class Job>
    bool spawn(Job job) {
        return spawn(std::move(job), mirn::rt::app::app());
    }

    // The result of the job in flight when it has arrived; stale results are dropped.
    std::optional<T> poll() {
        if (!wake_.is_active()) {
            current_.reset();
            while (channel_->try_receive()) {
            }
            return std::nullopt;
        }
        while (auto message = channel_->try_receive()) {
            if (current_ && message->first == *current_ && message->first == counter_->load() &&
                wake_.is_active()) {
                current_.reset();
                return std::move(message->second);
            }
        }
        return std::nullopt;
    }

    // A job is in flight and the window still takes its result.
    bool is_active() const { return wake_.is_active() && current_.has_value(); }

  private:
    std::optional<std::uint64_t> current_;
    std::shared_ptr<job_detail::Channel<T>> channel_ = std::make_shared<job_detail::Channel<T>>();
    std::shared_ptr<std::atomic<std::uint64_t>> counter_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    toolkit::WakeHandle wake_;
    std::optional<mirn::rt::AbortHandle> task_;
};

// Runs a closure that blocks on the runtime's blocking pool; the caller's task awaits the handle.
template <class F>
auto app_spawn_blocking(mirn::rt::Runtime& runtime, F&& work) {
    return runtime.spawn_blocking(std::forward<F>(work));
}

}  // namespace settings
