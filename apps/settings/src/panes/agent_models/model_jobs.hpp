#pragma once

// The work the pane hands its worker: one model manager command at a time, in the order the
// syncs decided, each followed on success by a fresh snapshot.

#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include "operation_state/operation_state.hpp"
#include "panes/agent_models/local_model_records.hpp"
#include "panes/agent_models/model_manager.hpp"
#include "payloads/service_operations.hpp"

namespace settings::panes::agent_models {

struct ModelJob {
    enum class Command { none, stage_accelerator, install, start, stop, remove };

    // none: only the snapshot is read.
    Command command = Command::none;
    std::string model_id;                      // start, stop, remove
    std::optional<LocalModelPackage> package;  // install
    // The operation the job completes, when it carries one.
    std::optional<actions::AgentModelOperation> operation;
    // "{} failed: "-like lead of the message on failure; the completion text on success.
    std::string failure_lead;
    std::string success_text;
    // The job came from a press on the model's own buttons, not from automation.
    bool pressed = false;
    // The job came from a press of a card's button (the licence's "Accept license & download"):
    // what it came to is said by this control, which stands where the pressed one went.
    std::optional<std::string> answer_at;

    static ModelJob refresh() { return {}; }
};

struct ModelJobDone {
    ModelJob job;
    // The command's failure; none when it succeeded or there was none.
    std::optional<std::string> failure;
    // The snapshot read after a successful command; none after a failed one.
    std::optional<std::expected<LocalModelSnapshot, std::string>> snapshot;
    // Which version of the device the snapshot was read from: the pane keeps it for the checks
    // only after the job is taken, by when the device may have moved on.
    std::string read_from;
};

// Runs the job on the calling thread; blocks for as long as the model manager takes.
ModelJobDone run_model_job(const LocalModelService& service, ModelJob job);

// What the job's operation came to: the failure lead with the command's failure, or the job's
// success text.
DeviceLocalOutcome job_outcome(const ModelJobDone& done);

// How a command whose page has closed answers its operation: the page, as it closes, leaves the
// status cell and the key here, and the worker publishes there instead of to the gone page.
// The mutex orders the page's last look at the worker against the worker's answer.
struct OrphanAnswer {
    std::mutex mutex;
    std::optional<mirn::toolkit::LocalState<OperationStatus>> status;
    std::string key;
};

}  // namespace settings::panes::agent_models
