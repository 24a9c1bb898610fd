#pragma once

// The keeper: a small process of the program's own between the runner and each helper, so that
// nothing a helper starts outlives it. A helper's child may stay in the helper's process group
// after the helper exits, or leave the group with setsid; neither can be reached through the
// group. The keeper is a child subreaper (PR_SET_CHILD_SUBREAPER), so every descendant of the
// helper that loses its parent becomes the keeper's child and stays in its tree; when the helper
// ends, or the keeper is told to end it, the keeper ends the whole tree, collects it and exits
// with the helper's own status.
//
// The subreaper is set on the keeper alone: the program itself adopts nothing, so a process the
// program starts by other means (a watchdog meant to outlive it, a detached companion program)
// is never touched.
//
// Signals to the keeper (its process group is the helper's group, led by the keeper):
//   TERM, INT, HUP  passed on to every process of the tree; the keeper then waits for the helper
//                   (kKeeperGrace at most) and ends what is left.
//   USR1            ends the whole tree at once (KILL) and exits.
// The keeper also ends the tree, as on TERM, once the program that started it is gone.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"
#include "bounded_command/spawn.hpp"

namespace mirn::bounded_command {

// The signal that makes a keeper end its tree at once.
inline constexpr int kEndTreeNow = SIGUSR1;
// How long a keeper told to end (or orphaned) waits for the helper before ending the tree.
inline constexpr std::chrono::milliseconds kKeeperGrace{2000};
// How long what a helper left behind gets after TERM before KILL, once the helper has exited.
inline constexpr std::chrono::milliseconds kLeftoverGrace{100};

// Starts `executable` under a keeper, as spawn_process starts it (argument vector, streams,
// environment, every signal at its default and none blocked); the keeper leads a new process
// group that the helper shares. Answers the keeper's pid: the caller waits for it as for the
// helper itself (it exits, or dies, as the helper did once the helper's tree has ended).
std::expected<pid_t, Error> spawn_kept_process(
    const std::filesystem::path& executable, const Command& command, StandardStreams streams,
    const std::optional<std::vector<std::string>>& environment = std::nullopt);

}  // namespace mirn::bounded_command
