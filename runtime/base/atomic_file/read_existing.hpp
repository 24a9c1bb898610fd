#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace mirn::atomic_file {

// The bytes of the document at `path` (read_document: a regular file within the size limit,
// never waited on); none when no file is there. A file that is there but cannot be read (no
// permission, not a regular file, too large, an I/O error) is an error naming the path and the
// reason, so that a caller never mistakes it for a missing file and writes over it.
std::expected<std::optional<std::string>, std::string> read_existing(
    const std::filesystem::path& path);

}  // namespace mirn::atomic_file
