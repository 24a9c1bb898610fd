#pragma once

// The one runner of the update helper programs (bootc, systemctl, journalctl): each is looked up
// on PATH and run with an argument vector, a time limit and 1 MiB of output per stream.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "bounded_command/command.hpp"
#include "bounded_command/error.hpp"

namespace settings::panes::updates {

// The finished program's output, or "<program> command failed: <runner's error>".
using CommandOutcome = std::expected<mirn::bounded_command::Output, std::string>;

CommandOutcome run_update_command(std::string_view program, std::span<const std::string> args,
                                  std::uint32_t time_limit_seconds);

// The same run with the runner's own failure, for a caller that tells a program that is not
// installed from one that failed.
std::expected<mirn::bounded_command::Output, mirn::bounded_command::Error> run_update_program(
    std::string_view program, std::span<const std::string> args, std::uint32_t time_limit_seconds);

// "<program> command failed: <runner's error>".
std::string runner_failure_text(std::string_view program,
                                const mirn::bounded_command::Error& error);

// What a helper wrote to its error stream, as the page quotes it: one line in words
// (bounded_text::helper_message), empty when it said nothing.
std::string command_error_excerpt(std::string_view bytes);

// `bytes` decoded with replacement and trimmed.
std::string trimmed_text(std::string_view bytes);

// The first `count` characters of valid UTF-8 `text` (all of it when shorter).
std::string first_characters(const std::string& text, std::size_t count);

}  // namespace settings::panes::updates
