#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"

namespace mirn::bounded_command {

// Starts `command` for a program that lives on after the call, such as a companion tool's window,
// and does not wait for it. The program is found on `search_path` as find_program finds it, reads
// and writes /dev/null (so there is no output to bound) and leads a process group of its own. No
// time limit applies: the person ends the program. The process's one reaper thread collects it when
// it exits, so it never lingers as a zombie. Fails only when the program cannot be started.
std::expected<void, Error> start_detached(const Command& command,
                                          std::optional<std::string_view> search_path);

}  // namespace mirn::bounded_command
