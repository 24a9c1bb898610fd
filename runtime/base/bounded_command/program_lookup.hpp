#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bounded_command/error.hpp"

namespace mirn::bounded_command {

// Finds the file to execute for `program` the way execvp does: a name holding a "/" is taken as
// given; any other name is looked up in the ":"-separated `search_path` (the system default
// "/bin:/usr/bin" when absent), and the first executable regular file wins. Unlike execvp, an
// empty or relative entry is passed over: the current folder never decides what runs.
std::expected<std::filesystem::path, Error> find_program(
    std::string_view program, std::optional<std::string_view> search_path);

// find_program with the process's PATH, read at the time of the call.
std::expected<std::filesystem::path, Error> find_program_on_path(std::string_view program);

// The PATH of an environment of "NAME=value" entries; none when it has no PATH entry.
std::optional<std::string_view> search_path_of(const std::vector<std::string>& environment);

// A copy of the process's environment as "NAME=value" entries, read on the calling thread. A
// worker handed the copy reads nothing that another thread's setenv could move or free.
std::vector<std::string> environment_snapshot();

}  // namespace mirn::bounded_command
