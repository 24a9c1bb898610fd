#pragma once

// One kind of background job of a pane: at most one task of the kind runs, and a result reaches
// the pane only when it belongs to the newest request of that kind and the window still takes
// publications. Anything else is dropped without a trace. A job may stream several results; a
// job that throws or returns without answering still ends, as a failure, so a slot never stays
// busy for good. Jobs that run side by side use JobStream, jobs that run in order JobQueue.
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
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "bounded_command/stop_scope.hpp"
#include "log/log.hpp"
#include "rt/abort_handle.hpp"
#include "rt/app.hpp"
#include "rt/join_error.hpp"
#include "rt/runtime.hpp"
#include "toolkit/wake_handle.hpp"

namespace settings {

// Why a job gave no answer, in the runtime's own words ("task failed: …").
struct JobFailure {
    std::string text;
    bool operator==(const JobFailure&) const = default;
};

// The text of a job that returned without answering.
inline constexpr std::string_view kJobUnanswered = "task ended without an answer";

namespace job_detail {

// One message from a task: a final value, a value of a stream, the failure that stopped the task,
// or the mark that the task has returned.
template <class T>
struct Message {
    enum class Kind { value, streamed, failed, ended };
    Kind kind = Kind::value;
    std::optional<T> value;
    std::string failure;
};

// The unbounded channel from the tasks to the slot. Sending fails once the slot is gone.
template <class T>
struct Channel {
    std::mutex lock;
    std::deque<std::pair<std::uint64_t, Message<T>>> queue;
    bool receiver_alive = true;

    bool send(std::uint64_t generation, Message<T> message) {
        std::lock_guard guard(lock);
        if (!receiver_alive) return false;
        queue.emplace_back(generation, std::move(message));
        return true;
    }

    std::optional<std::pair<std::uint64_t, Message<T>>> try_receive() {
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

// Runs `job` with `stop` on the calling thread, with every helper program it runs through the
// shared command runner ended as soon as `stop` is requested. Answers the failure that stopped the
// job, in the runtime's words; none when it returned.
template <class Job>
std::optional<std::string> run_job(Job& job, std::stop_token stop);

}  // namespace job_detail

// What a task carries to hand its result back. Thread-safe to move to a runtime thread.
template <class T>
class JobTicket {
  public:
    // Sends the final result while the ticket's generation is still the newest and publication
    // is authorised, then wakes the window. False when the result was dropped.
    bool publish(T value) && { return send(Message{Message::Kind::value, std::move(value), {}}); }

    // Sends one result of a stream: the job stays in flight until it publishes or returns.
    bool stream(T value) const {
        return send(Message{Message::Kind::streamed, std::move(value), {}});
    }

    JobTicket(JobTicket&&) noexcept = default;
    JobTicket& operator=(JobTicket&&) noexcept = default;

    std::uint64_t generation() const { return generation_; }

  private:
    using Message = job_detail::Message<T>;
    template <class>
    friend class JobSlot;

    JobTicket(std::shared_ptr<job_detail::Channel<T>> channel,
              std::shared_ptr<std::atomic<std::uint64_t>> counter, std::uint64_t generation,
              mirn::toolkit::WakeHandle wake)
        : channel_(std::move(channel)),
          counter_(std::move(counter)),
          generation_(generation),
          wake_(std::move(wake)) {}
    JobTicket(const JobTicket&) = default;

    bool send(Message message) const {
        if (generation_ == 0 || counter_->load() != generation_) return false;
        if (!wake_.authorize_publication()) return false;
        if (!channel_->send(generation_, std::move(message))) return false;
        if (counter_->load() != generation_) return false;
        wake_.wake();
        return true;
    }

    std::shared_ptr<job_detail::Channel<T>> channel_;
    std::shared_ptr<std::atomic<std::uint64_t>> counter_;
    std::uint64_t generation_;
    mirn::toolkit::WakeHandle wake_;
};

// Owned by a pane and used on the UI thread only.
template <class T>
class JobSlot {
  public:
    // The last generation a slot issues: the counter stops short of wrapping.
    static constexpr std::uint64_t kLastGeneration = std::numeric_limits<std::uint64_t>::max() - 1;

    // What a failed job answers in place of its result; it runs on the UI thread at poll().
    using OnFailure = std::function<T(const JobFailure&)>;

    JobSlot() : JobSlot(mirn::toolkit::WakeHandle::create()) {}
    explicit JobSlot(mirn::toolkit::WakeHandle wake) : wake_(std::move(wake)) {}

    JobSlot(const JobSlot&) = delete;
    JobSlot& operator=(const JobSlot&) = delete;

    // Dropping the slot refuses every later result and stops the job in flight: one not started
    // never runs, and a running one is told before the drop returns, its helper programs ended
    // with it. A system call it is blocked in runs out on the runtime's pool, never on this
    // thread, and its value is dropped.
    ~JobSlot() {
        channel_->close();
        if (task_) task_->abort();
    }

    // Sets what a job that threw or returned without answering gives the pane. Without it such
    // a job only leaves the slot idle, with a warning in the log.
    JobSlot& on_failure(OnFailure answer) {
        on_failure_ = std::move(answer);
        return *this;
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
        streamed_ = false;
        return JobTicket<T>(channel_, counter_, generation + 1, wake_);
    }

    // Starts `job` (called with the ticket and a stop token) on `runtime`, replacing the job in
    // flight. False, with the job dropped unstarted, when begin() gives no ticket. A job that
    // throws, or returns without publishing or streaming anything, ends as a failure.
    template <class Job>
    bool spawn(Job job, mirn::rt::Runtime& runtime) {
        auto ticket = begin();
        if (!ticket) return false;
        auto handle = runtime.spawn_blocking([job = std::move(job), ticket = std::move(*ticket)](
                                                 std::stop_token stop) mutable {
            const JobTicket<T> mark = ticket;
            auto body = [&job, &ticket](std::stop_token inner) {
                job(std::move(ticket), std::move(inner));
            };
            auto failed = job_detail::run_job(body, stop);
            if (stop.stop_requested()) return;
            if (failed) {
                mark.send(Message{Message::Kind::failed, std::nullopt, std::move(*failed)});
            } else {
                mark.send(Message{Message::Kind::ended, std::nullopt, {}});
            }
        });
        task_ = handle.abort_handle();
        return true;
    }

    // As above, on the shared runtime.
    template <class Job>
    bool spawn(Job job) {
        return spawn(std::move(job), mirn::rt::app::app());
    }

    // The next result of the job in flight when it has arrived; stale results are dropped.
    std::optional<T> poll() {
        if (!wake_.is_active()) {
            current_.reset();
            while (channel_->try_receive()) {
            }
            return std::nullopt;
        }
        while (auto message = channel_->try_receive()) {
            if (!current_ || message->first != *current_ || message->first != counter_->load() ||
                !wake_.is_active()) {
                continue;
            }
            Message& taken = message->second;
            switch (taken.kind) {
                case Message::Kind::value:
                    current_.reset();
                    return std::move(taken.value);
                case Message::Kind::streamed:
                    streamed_ = true;
                    return std::move(taken.value);
                case Message::Kind::ended:
                    current_.reset();
                    // A stream ends when its job returns; a single answer must have come.
                    if (streamed_) continue;
                    taken.failure = std::string(kJobUnanswered);
                    [[fallthrough]];
                case Message::Kind::failed:
                    current_.reset();
                    if (on_failure_) return on_failure_(JobFailure{std::move(taken.failure)});
                    mirn::log::warn("background job stopped",
                                    {{mirn::log::field::kOp, "job_slot"},
                                     {mirn::log::field::kError, taken.failure}});
                    continue;
            }
        }
        return std::nullopt;
    }

    // A job is in flight and the window still takes its result.
    bool is_active() const { return wake_.is_active() && current_.has_value(); }

  private:
    using Message = job_detail::Message<T>;

    std::optional<std::uint64_t> current_;
    bool streamed_ = false;
    std::shared_ptr<job_detail::Channel<T>> channel_ = std::make_shared<job_detail::Channel<T>>();
    std::shared_ptr<std::atomic<std::uint64_t>> counter_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    mirn::toolkit::WakeHandle wake_;
    OnFailure on_failure_;
    std::optional<mirn::rt::AbortHandle> task_;
};

namespace job_detail {

template <class Job>
std::optional<std::string> run_job(Job& job, std::stop_token stop) {
    const mirn::bounded_command::StopScope helpers(stop);
    try {
        job(std::move(stop));
    } catch (const std::exception& error) {
        return mirn::rt::JoinError::failed(error.what()).text();
    } catch (...) {
        return mirn::rt::JoinError::failed_unknown().text();
    }
    return std::nullopt;
}

}  // namespace job_detail

// Runs a closure that blocks on the runtime's blocking pool; the caller's task awaits the handle.
template <class F>
auto app_spawn_blocking(mirn::rt::Runtime& runtime, F&& work) {
    return runtime.spawn_blocking(std::forward<F>(work));
}

}  // namespace settings
