#pragma once

// A pane's long-lived worker: jobs run one after another, in the order posted, off the UI thread,
// and their results reach the pane in that same order. The worker runs while it has jobs and
// ends when the queue is empty; the next post starts it again. Used where each step must see
// what the one before it did, such as a pane's queued system changes.
//
//   JobQueue<Step> steps;
//   steps.post([](std::stop_token) { return apply(); },
//              [](const JobFailure& failure) { return Step{failure.text}; });
//   ...  // at sync
//   while (auto step = steps.poll()) show(*step);

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "panes/kit/job_slot.hpp"
#include "panes/kit/job_stream.hpp"
#include "rt/abort_handle.hpp"
#include "rt/app.hpp"
#include "rt/runtime.hpp"
#include "toolkit/wake_handle.hpp"

namespace settings {

// Owned by a pane and used on the UI thread only.
template <class T>
class JobQueue {
  public:
    using Job = std::move_only_function<T(std::stop_token)>;
    // The result a job that threw gives in place of its own; it runs on the worker.
    using OnFailure = std::move_only_function<T(const JobFailure&)>;

    explicit JobQueue(mirn::rt::Runtime& runtime = mirn::rt::app::app())
        : JobQueue(mirn::toolkit::WakeHandle::create(), runtime) {}
    JobQueue(mirn::toolkit::WakeHandle wake, mirn::rt::Runtime& runtime)
        : wake_(wake), channel_(std::move(wake)), runtime_(&runtime) {}
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Dropping the queue drops the jobs not started and stops the one running, as a dropped
    // JobSlot does; no result arrives any more.
    ~JobQueue() {
        channel_.close();
        {
            std::lock_guard guard(shared_->lock);
            shared_->jobs.clear();
        }
        if (worker_) worker_->abort();
    }

    // Queues `job` behind the others. False, with the job dropped, while the window takes no
    // publications.
    bool post(Job job, OnFailure failed) {
        if (!wake_.authorize_publication()) return false;
        bool start = false;
        {
            std::lock_guard guard(shared_->lock);
            shared_->jobs.emplace_back(std::move(job), std::move(failed));
            start = !std::exchange(shared_->running, true);
        }
        ++outstanding_;
        if (start) {
            worker_ = runtime_->spawn_blocking([shared = shared_, channel = channel_](
                                                   std::stop_token stop) { run(*shared, channel, stop); })
                          .abort_handle();
        }
        return true;
    }

    // The oldest result not taken yet.
    std::optional<T> poll() {
        std::optional<T> result = channel_.try_receive();
        if (result && outstanding_ > 0) --outstanding_;
        return result;
    }

    // Jobs queued or running, or results the pane has not taken.
    bool busy() const { return outstanding_ > 0; }

  private:
    struct Shared {
        std::mutex lock;
        std::deque<std::pair<Job, OnFailure>> jobs;
        bool running = false;
    };

    static void run(Shared& shared, const JobChannel<T>& channel, const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            std::pair<Job, OnFailure> next;
            {
                std::lock_guard guard(shared.lock);
                if (shared.jobs.empty()) {
                    shared.running = false;
                    return;
                }
                next = std::move(shared.jobs.front());
                shared.jobs.pop_front();
            }
            auto body = [&next, &channel](std::stop_token inner) {
                channel.send(next.first(std::move(inner)));
            };
            auto failure = job_detail::run_job(body, stop);
            if (stop.stop_requested()) return;
            if (failure) channel.send(next.second(JobFailure{std::move(*failure)}));
        }
    }

    mirn::toolkit::WakeHandle wake_;
    JobChannel<T> channel_;
    mirn::rt::Runtime* runtime_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::optional<mirn::rt::AbortHandle> worker_;
    std::size_t outstanding_ = 0;
};

}  // namespace settings
