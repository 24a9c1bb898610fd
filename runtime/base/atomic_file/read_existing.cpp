/*
 * Wraps read_document, keeping its answer of a found or missing file and turning any read error
 * into one message that names the path and the reason.
 */
#include "atomic_file/read_existing.hpp"

#include "atomic_file/safe_read.hpp"

namespace mirn::atomic_file {

std::expected<std::optional<std::string>, std::string> read_existing(
    const std::filesystem::path& path) {
    auto text = read_document(path);
    if (!text)
        return std::unexpected("could not read " + path.string() + ": " + text.error().reason);
    return std::move(*text);
}

}  // namespace mirn::atomic_file
