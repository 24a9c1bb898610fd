#pragma once

// Background jobs of a pane that run side by side and all answer: each job may send any number
// of results, every result reaches the pane in the order sent, and none supersedes another (a
// JobSlot keeps only the newest job of its kind). Used where a pane lets several workers run
// at once, such as joins of different networks.
//
//   JobStream<Message> workers;
//   workers.spawn([](JobChannel<Message> out, std::stop_token) { out.send(work()); },
//                 [](const JobFailure& failure) { return Message{failure.text}; });
//   ...  // at sync
//   while (auto message = workers.poll()) show(*message);

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "panes/kit/job_slot.hpp"
#include "rt/abort_handle.hpp"
#include "rt/app.hpp"
#include "rt/runtime.hpp"
#include "toolkit/wake_handle.hpp"

namespace settings {

// The road from a pane's workers to the pane: many senders, one receiver, unbounded, never
// blocking. Copies share the channel. A send after the pane closed it is dropped. Thread-safe.
template <class T>
class JobChannel {
  public:
    JobChannel() : JobChannel(mirn::toolkit::WakeHandle::create()) {}
    explicit JobChannel(mirn::toolkit::WakeHandle wake)
        : state_(std::make_shared<State>()), wake_(std::move(wake)) {}

    // Queues `value` and wakes the window; false when the receiver is gone.
    bool send(T value) const { return push(std::move(value)); }

    // The oldest result, without waiting.
    std::optional<T> try_receive() const {
        while (auto entry = take()) {
            if (*entry) return std::move(*entry);
        }
        return std::nullopt;
    }

    // Refuses every later send and drops what is queued.
    void close() const {
        std::lock_guard guard(state_->lock);
        state_->open = false;
        state_->queue.clear();
    }

  private:
    template <class>
    friend class JobStream;

    struct State {
        std::mutex lock;
        // An empty entry marks the end of one job.
        std::deque<std::optional<T>> queue;
        bool open = true;
    };

    bool push(std::optional<T> entry) const {
        {
            std::lock_guard guard(state_->lock);
            if (!state_->open) return false;
            state_->queue.push_back(std::move(entry));
        }
        wake_.wake();
        return true;
    }
    // The oldest entry, end marks included.
    std::optional<std::optional<T>> take() const {
        std::lock_guard guard(state_->lock);
        if (state_->queue.empty()) return std::nullopt;
        std::optional<T> entry = std::move(state_->queue.front());
        state_->queue.pop_front();
        return entry;
    }

    std::shared_ptr<State> state_;
    mirn::toolkit::WakeHandle wake_;
};

// Owned by a pane and used on the UI thread only.
template <class T>
class JobStream {
  public:
    // The result a job that threw sends in place of its own; it runs on the job's thread.
    using OnFailure = std::function<T(const JobFailure&)>;

    JobStream() : JobStream(mirn::toolkit::WakeHandle::create()) {}
    explicit JobStream(mirn::toolkit::WakeHandle wake) : wake_(wake), channel_(std::move(wake)) {}
    JobStream(const JobStream&) = delete;
    JobStream& operator=(const JobStream&) = delete;

    // Dropping the stream refuses every later result and stops every job, as a dropped JobSlot
    // does.
    ~JobStream() {
        channel_.close();
        for (const mirn::rt::AbortHandle& task : tasks_) task.abort();
    }

    // Starts `job` (called with the channel and a stop token) beside the jobs already running.
    // False, with the job dropped unstarted, while the window takes no publications.
    template <class Job>
    bool spawn(Job job, OnFailure failed, mirn::rt::Runtime& runtime = mirn::rt::app::app()) {
        if (!wake_.authorize_publication()) return false;
        std::erase_if(tasks_, [](const mirn::rt::AbortHandle& task) { return task.is_finished(); });
        ++running_;
        auto handle = runtime.spawn_blocking([job = std::move(job), failed = std::move(failed),
                                              channel = channel_](std::stop_token stop) mutable {
            auto body = [&job, &channel](std::stop_token inner) { job(channel, std::move(inner)); };
            auto failure = job_detail::run_job(body, stop);
            if (stop.stop_requested()) return;
            if (failure) channel.send(failed(JobFailure{std::move(*failure)}));
            channel.push(std::nullopt);
        });
        tasks_.push_back(handle.abort_handle());
        return true;
    }

    // The oldest result that has arrived.
    std::optional<T> poll() {
        while (auto entry = channel_.take()) {
            if (*entry) return std::move(*entry);
            if (running_ > 0) --running_;
        }
        return std::nullopt;
    }

    // A job runs, or has results the pane has not taken yet.
    bool busy() const { return running_ > 0; }

  private:
    mirn::toolkit::WakeHandle wake_;
    JobChannel<T> channel_;
    std::vector<mirn::rt::AbortHandle> tasks_;
    std::size_t running_ = 0;
};

}  // namespace settings
