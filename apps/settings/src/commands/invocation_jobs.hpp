#pragma once

// Work the action host started and answers at a later poll: each job runs on one worker, in the
// order posted, and its result waits under its invocation until that invocation is polled. For
// work that may wait on a lock or a service for seconds, so the window keeps answering
// meanwhile. UI thread only.

#include <algorithm>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "actions/invocation.hpp"
#include "panes/kit/job_queue.hpp"

namespace settings {

template <class Result>
class InvocationJobs {
  public:
    using Work = std::move_only_function<Result()>;
    // What a job that threw answers in place of its result.
    using Failed = Result (*)(const JobFailure&);

    // Queues `work` behind the others. False, with nothing queued, while the window takes no
    // publications.
    bool post(mirn::actions::InvocationId invocation, Work work, Failed failed) {
        // Made at the first post, so that an application that never posts starts no worker.
        if (!jobs_) jobs_.emplace();
        const bool posted = jobs_->post(
            [invocation, work = std::move(work)](std::stop_token) mutable {
                return Answer{invocation, work()};
            },
            [invocation, failed](const JobFailure& failure) {
                return Answer{invocation, failed(failure)};
            });
        if (posted) waiting_.push_back(invocation);
        return posted;
    }

    // Whether `invocation` was posted here and its answer not taken yet.
    bool holds(const mirn::actions::InvocationId& invocation) const {
        return std::ranges::find(waiting_, invocation) != waiting_.end();
    }

    // The answer for `invocation` once its job has given one; taken once.
    std::optional<Result> take(const mirn::actions::InvocationId& invocation) {
        if (jobs_) {
            while (std::optional<Answer> answer = jobs_->poll()) {
                answered_.push_back(std::move(*answer));
            }
        }
        const auto found = std::ranges::find(answered_, invocation, &Answer::invocation);
        if (found == answered_.end()) return std::nullopt;
        Result result = std::move(found->result);
        answered_.erase(found);
        std::erase(waiting_, invocation);
        return result;
    }

  private:
    struct Answer {
        mirn::actions::InvocationId invocation;
        Result result;
    };

    std::optional<JobQueue<Answer>> jobs_;
    std::vector<mirn::actions::InvocationId> waiting_;
    std::vector<Answer> answered_;
};

}  // namespace settings
