#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// A plain configuration file whose contents cannot be used is never overwritten and never left
// to block every later save: the save first moves it aside, where the person can still find it.
namespace mirn::set_aside {

// The name beside `path` that an unreadable file moves to at `when` (UTC):
// "<name>.unreadable-<yyyymmddThhmmssZ>", with "-<attempt>" added from the second attempt on.
std::filesystem::path aside_name(const std::filesystem::path& path,
                                 std::chrono::system_clock::time_point when, int attempt = 1);

// Moves the file at `path` to its aside name, never replacing an earlier one (the next free
// "-2", "-3" ... is taken instead), and logs one warning naming both paths and `reason`.
// Answers the new path, or why the file could not be moved; it then stays where it was.
std::expected<std::filesystem::path, std::string> move_aside(
    const std::filesystem::path& path, std::string_view reason,
    std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

}  // namespace mirn::set_aside
