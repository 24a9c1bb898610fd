#pragma once

// The provider operations started and not answered yet. Each one loads, changes and saves the
// provider configuration under its file lock, which another program may hold for seconds, so
// they run on one worker, in the order they were started: two quick adds land one after the
// other, and the window keeps answering meanwhile. UI thread only.

#include <expected>
#include <optional>
#include <string>

#include "actions/invocation.hpp"
#include "commands/invocation_jobs.hpp"
#include "commands/operation_host.hpp"
#include "payloads/service_operations.hpp"

namespace settings {

class ProviderOperationQueue {
  public:
    // What `apply_provider_operation` answered: the notice beyond what was asked, if any, or
    // the person-facing refusal.
    using Result = std::expected<std::optional<std::string>, std::string>;

    // Queues `operation` behind the others. False, with nothing queued, while the window takes
    // no publications.
    bool post(mirn::actions::InvocationId invocation, ProviderFiles files,
              actions::AgentProviderOperation operation);
    // Whether `invocation` was posted here and its answer not taken yet.
    bool holds(const mirn::actions::InvocationId& invocation) const {
        return jobs_.holds(invocation);
    }
    // The answer for `invocation` once its job has given one; taken once.
    std::optional<Result> take(const mirn::actions::InvocationId& invocation) {
        return jobs_.take(invocation);
    }

  private:
    InvocationJobs<Result> jobs_;
};

}  // namespace settings
