#include "commands/provider_operation_queue.hpp"

#include <algorithm>
#include <utility>

#include "commands/provider_commands.hpp"

namespace settings {

bool ProviderOperationQueue::post(mirn::actions::InvocationId invocation, ProviderFiles files,
                                  actions::AgentProviderOperation operation) {
    if (!jobs_) jobs_.emplace();
    const bool posted = jobs_->post(
        [invocation, files = std::move(files), operation = std::move(operation)](std::stop_token) {
            return Answer{invocation, apply_provider_operation(files, operation)};
        },
        [invocation](const JobFailure& failure) {
            return Answer{invocation, std::unexpected(failure.text)};
        });
    if (posted) waiting_.push_back(invocation);
    return posted;
}

bool ProviderOperationQueue::holds(const mirn::actions::InvocationId& invocation) const {
    return std::ranges::find(waiting_, invocation) != waiting_.end();
}

std::optional<ProviderOperationQueue::Result> ProviderOperationQueue::take(
    const mirn::actions::InvocationId& invocation) {
    if (jobs_) {
        while (std::optional<Answer> answer = jobs_->poll()) answered_.push_back(std::move(*answer));
    }
    const auto found = std::ranges::find(answered_, invocation, &Answer::invocation);
    if (found == answered_.end()) return std::nullopt;
    Result result = std::move(found->result);
    answered_.erase(found);
    std::erase(waiting_, invocation);
    return result;
}

}  // namespace settings
