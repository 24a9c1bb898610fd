#include "panes/devices_sync/helper_job.hpp"

#include <stop_token>
#include <utility>

#include "bounded_command/program_lookup.hpp"
#include "bounded_command/stoppable.hpp"
#include "rt/app.hpp"

namespace settings::panes::devices_sync {

HelperJob::~HelperJob() { stop(); }

void HelperJob::stop() {
    if (run_) run_->abort();
    run_.reset();
}

bool HelperJob::start(mirn::bounded_command::Command command, std::chrono::milliseconds time_limit,
                      std::optional<std::string> input) {
    stop();
    auto ticket = slot_.begin();
    if (!ticket) return false;
    // The environment is read here: a worker reading it could race a change on this thread,
    // and a run called off as it starts may reach the program after the pane is gone.
    auto handle = mirn::rt::app::app().spawn_blocking(
        [ticket = std::move(*ticket), command = std::move(command), input = std::move(input),
         environment = mirn::bounded_command::environment_snapshot(),
         time_limit](std::stop_token stop) mutable {
            std::move(ticket).publish(mirn::bounded_command::run_until_stopped(
                command, std::move(input), kHelperJobOutputLimit, time_limit, std::move(stop),
                environment));
        });
    // The run goes on when the join handle is dropped; the abort handle can still call it off.
    run_.emplace(handle.abort_handle());
    return true;
}

}  // namespace settings::panes::devices_sync
