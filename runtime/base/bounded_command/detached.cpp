/*
 * Validates the command, finds the program on the given search path, spawns it with default
 * streams and hands its pid to the reaper, so the call returns without waiting for the program.
 */
#include "bounded_command/detached.hpp"

#include <utility>

#include "bounded_command/program_lookup.hpp"
#include "bounded_command/reaper.hpp"
#include "bounded_command/spawn.hpp"

namespace mirn::bounded_command {

std::expected<void, Error> start_detached(const Command& command,
                                          std::optional<std::string_view> search_path) {
    if (auto checked = check_arguments(command); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto executable = find_program(command.program, search_path);
    if (!executable) return std::unexpected(std::move(executable.error()));
    auto pid = spawn_process(*executable, command, StandardStreams{});
    if (!pid) return std::unexpected(std::move(pid.error()));
    reap_when_done(*pid);
    return {};
}

}  // namespace mirn::bounded_command
