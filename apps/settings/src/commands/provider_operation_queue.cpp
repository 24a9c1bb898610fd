/*
 * Runs each provider operation as a job keyed by its invocation, on InvocationJobs.
 */
#include "commands/provider_operation_queue.hpp"

#include <utility>

#include "commands/provider_commands.hpp"

namespace settings {

bool ProviderOperationQueue::post(mirn::actions::InvocationId invocation, ProviderFiles files,
                                  actions::AgentProviderOperation operation) {
    // The job captures files and operation by move. A job that fails without answering becomes an
    // error carrying the failure's text, so take always yields a Result.
    return jobs_.post(
        invocation,
        [files = std::move(files), operation = std::move(operation)] {
            return apply_provider_operation(files, operation);
        },
        [](const JobFailure& failure) { return Result(std::unexpected(failure.text)); });
}

}  // namespace settings
