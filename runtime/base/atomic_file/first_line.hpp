#pragma once

// The first line of a small text file: a kernel attribute under /sys or /proc, or a file laid out
// like one in a test. Read like every other file (never waited on, regular files only, within a
// limit), since a test or another program may put anything at the path.

#include <filesystem>
#include <string>

namespace mirn::atomic_file {

// Without its line end; empty when the file is missing, unreadable or not a small regular file.
std::string first_line(const std::filesystem::path& path);

}  // namespace mirn::atomic_file
