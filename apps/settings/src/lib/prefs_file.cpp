/*
 * Reads a whole file through the atomic-file reader and turns a read failure into a message naming
 * the path and the reader's reason.
 */
#include "lib/prefs_file.hpp"

#include <fmt/format.h>

#include "atomic_file/safe_read.hpp"

namespace settings {

std::expected<std::optional<std::string>, std::string> read_existing_file(
    const std::filesystem::path& path) {
    auto text = mirn::atomic_file::read_document(path);
    if (!text) {
        return std::unexpected(
            fmt::format("could not read {}: {}", path.string(), text.error().reason));
    }
    return std::move(*text);
}

}  // namespace settings
