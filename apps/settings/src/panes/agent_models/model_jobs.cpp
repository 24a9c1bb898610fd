/*
 * Runs one ModelJob against the local model service on the calling thread and packages what came
 * of it. A failed command returns its error text without reading a snapshot. A successful one
 * first records the snapshot listing's version and then reads a fresh snapshot. job_outcome turns
 * that result into the operation's failure or success text.
 */
#include "panes/agent_models/model_jobs.hpp"

#include <string>
#include <utility>

#include "panes/agent_models/snapshot_listing.hpp"

namespace settings::panes::agent_models {

ModelJobDone run_model_job(const LocalModelService& service, ModelJob job) {
    ServiceResult result;
    switch (job.command) {
        // No service command runs for none.
        case ModelJob::Command::none:
            break;
        case ModelJob::Command::stage_accelerator:
            result = service.stage_accelerator();
            break;
        case ModelJob::Command::install:
            // An install job must carry its package; this dereference relies on that.
            result = service.install(*job.package);
            break;
        case ModelJob::Command::start:
            result = service.start(job.model_id);
            break;
        case ModelJob::Command::stop:
            result = service.stop(job.model_id);
            break;
        case ModelJob::Command::remove:
            result = service.remove(job.model_id);
            break;
    }
    ModelJobDone done{std::move(job), std::nullopt, std::nullopt, {}};
    if (!result) {
        done.failure = std::move(result.error());
        return done;
    }
    // The version is taken before the snapshot is read, so a device change during the read leaves
    // the older version recorded.
    done.read_from = snapshot_listing().source_version();
    done.snapshot = service.snapshot();
    return done;
}

DeviceLocalOutcome job_outcome(const ModelJobDone& done) {
    // The lead and the failure are joined as they stand: "Install failed: " with "disk full" gives
    // "Install failed: disk full".
    if (done.failure) return DeviceLocalOutcome::failure(done.job.failure_lead + *done.failure);
    return DeviceLocalOutcome::success(done.job.success_text);
}

}  // namespace settings::panes::agent_models
