#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace settings {

// The bytes of the file at `path`; none when no file is there. A file that is there but cannot
// be read (no permission, not a regular file, over the size limit, an I/O error) is an error
// naming the path and the reason.
std::expected<std::optional<std::string>, std::string> read_existing_file(
    const std::filesystem::path& path);

}  // namespace settings
