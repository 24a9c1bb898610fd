/*
 * Loads and creates the vault key file through the posix_file primitives. load_key reads the file
 * into wiping storage and accepts it only at exactly vault_key_size bytes. store_new_key makes the
 * parent folders private, then creates the file exclusively with mode 0600; if another creator got
 * there first, it answers that stored key instead of the caller's.
 */
#include "accounts/local_key_file.hpp"

#include <fmt/format.h>

#include <cerrno>

#include "accounts/posix_file.hpp"

namespace accounts {

LocalKeyFile::LocalKeyFile(std::filesystem::path path) : path_(std::move(path)) {}

std::expected<std::optional<mirn::secret::SecretString>, std::string> LocalKeyFile::load_key() {
    auto bytes = read_secret_file(path_);
    if (!bytes) {
        return std::unexpected(
            fmt::format("could not read the vault key file {}: {}", path_.string(), bytes.error()));
    }
    if (!bytes->has_value()) return std::nullopt;
    // A file of any other length is refused whole rather than cut or padded into a key.
    if ((*bytes)->size() != vault_key_size) {
        return std::unexpected(
            fmt::format("the vault key file {} does not hold a key", path_.string()));
    }
    return std::move(*bytes);
}

std::expected<mirn::secret::SecretString, std::string> LocalKeyFile::store_new_key(
    const mirn::secret::SecretString& key) {
    // The folder must exist first, because create_file_exclusively makes its temporary file beside
    // the key file.
    if (const int error = create_private_directories(path_.parent_path()); error != 0) {
        return std::unexpected(
            fmt::format("could not create the folder of the vault key file {}: {}", path_.string(),
                        describe_errno(error)));
    }
    const int linked = create_file_exclusively(path_, key.view(), 0600);
    // EEXIST means a key file is already in place, so every caller ends up with the same stored
    // key.
    if (linked == EEXIST) {
        auto existing = load_key();
        if (!existing) return std::unexpected(existing.error());
        if (!existing->has_value()) {
            return std::unexpected(
                fmt::format("the vault key file {} vanished while it was created", path_.string()));
        }
        return std::move(**existing);
    }
    if (linked != 0) {
        return std::unexpected(fmt::format("could not write the vault key file {}: {}",
                                           path_.string(), describe_errno(linked)));
    }
    return key;
}

}  // namespace accounts
