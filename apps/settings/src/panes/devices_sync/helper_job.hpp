#pragma once

// A helper program run on the blocking pool for a pane: the UI thread starts it and reads its
// outcome at a later sync, never waiting for it. Starting another run, or dropping the job,
// stops the run in flight and kills the program's process group.

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"
#include "panes/kit/job_slot.hpp"
#include "rt/abort_handle.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::size_t kHelperJobOutputLimit = 1'048'576;

// What a run came to: the finished program's output, or the runner's failure (one for which
// mirn::bounded_command::is_start_failure holds never started the program).
using HelperOutcome = std::expected<mirn::bounded_command::Output, mirn::bounded_command::Error>;

class HelperJob {
  public:
    HelperJob() = default;
    HelperJob(const HelperJob&) = delete;
    HelperJob& operator=(const HelperJob&) = delete;
    ~HelperJob();

    // Starts `command` with the output limit of 1 MiB and the environment as it is now. False
    // when no job can start now (the window is closing).
    bool start(mirn::bounded_command::Command command, std::chrono::milliseconds time_limit,
               std::optional<std::string> input = std::nullopt);

    // The outcome once the run has ended; once only.
    std::optional<HelperOutcome> poll() { return slot_.poll(); }

    bool running() const { return slot_.is_active(); }

  private:
    void stop();

    JobSlot<HelperOutcome> slot_;
    std::optional<mirn::rt::AbortHandle> run_;
};

}  // namespace settings::panes::devices_sync
