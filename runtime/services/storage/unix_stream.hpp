#pragma once

// For this module only: a Unix stream socket with deadlines on every wait.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace mirn::storage::detail {

using Deadline = std::chrono::steady_clock::time_point;

// A connected, non-blocking socket descriptor; the failure is the system's text.
std::expected<int, std::string> connect_unix(const std::filesystem::path& path);

// Writes all of `data` before `deadline`.
std::expected<void, std::string> write_all(int fd, std::string_view data, Deadline deadline,
                                           std::string_view limit_text);

// Reads up to the first newline (left out) before `deadline`, at most `max_bytes` bytes.
std::expected<std::string, std::string> read_line(int fd, std::size_t max_bytes, Deadline deadline,
                                                  std::string_view limit_text);

}  // namespace mirn::storage::detail
