#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>

namespace mirn::bounded_command {

// The process groups of the helper programs this process started and has not collected yet, so
// that none of them outlives the process: a helper that hangs or ignores TERM would otherwise run
// on after the window has closed.
void track_group(pid_t group) noexcept;
void untrack_group(pid_t group) noexcept;
std::size_t tracked_groups() noexcept;

// The pause between the polite and the final signal when the process ends.
inline constexpr std::chrono::milliseconds kHelperGrace{500};

// Sends TERM to every tracked group, waits up to `grace` for them to go, then has each group's
// keeper end its helper's tree at once (see helper_keeper.hpp), and sends KILL to a group still
// there after that. Safe to call more than once and from any thread.
void end_helper_groups(std::chrono::milliseconds grace = kHelperGrace) noexcept;

}  // namespace mirn::bounded_command
