/*
 * Passes the read of an existing file straight through to the shared atomic-file reader.
 */
#include "preferences/prefs_file.hpp"

#include "atomic_file/read_existing.hpp"

namespace settings {

std::expected<std::optional<std::string>, std::string> read_existing_file(
    const std::filesystem::path& path) {
    return mirn::atomic_file::read_existing(path);
}

}  // namespace settings
