/*
 * Reads, creates and deletes one vault's owner-only key file, and moves a key kept at the legacy
 * place beside the vault. load_key reads the current path first, and only when nothing is there
 * turns to move_legacy_key, which copies the key through store_new_key and deletes the old file
 * once the stored key matches it. Every read goes through read_key, which refuses any file whose
 * size is not kVaultKeySize. store_new_key never overwrites: when a key file already exists it
 * answers that file's key instead of the one it was given.
 */
#include "account_store/local_key_file.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "account_store/posix_file.hpp"

namespace mirn::account_store {

LocalKeyFile::LocalKeyFile(std::filesystem::path path,
                           std::optional<std::filesystem::path> legacy_path)
    : path_(std::move(path)), legacy_path_(std::move(legacy_path)) {}

std::expected<std::optional<mirn::secret::SecretString>, std::string> LocalKeyFile::read_key(
    const std::filesystem::path& path) const {
    auto bytes = read_secret_file(path);
    if (!bytes) {
        return std::unexpected(
            fmt::format("could not read the vault key file {}: {}", path.string(), bytes.error()));
    }
    if (!bytes->has_value()) return std::nullopt;
    // A file of the wrong length, for instance 31 or 64 bytes, is reported as an error instead of
    // being treated as absent.
    if ((*bytes)->size() != kVaultKeySize) {
        return std::unexpected(
            fmt::format("the vault key file {} does not hold a key", path.string()));
    }
    return std::move(*bytes);
}

std::expected<std::optional<mirn::secret::SecretString>, std::string> LocalKeyFile::load_key() {
    auto key = read_key(path_);
    if (!key) return key;
    // No current key: a legacy key, if there is one, becomes the answer once it has been copied
    // over.
    if (!key->has_value()) return move_legacy_key();
    // A move cut short after the copy leaves the old file; it goes once the copy is certain.
    if (legacy_path_) {
        // A failed or empty read of the legacy file only leaves it in place; the current key is
        // still answered.
        if (auto legacy = read_key(*legacy_path_);
            legacy && legacy->has_value() && (*legacy)->view() == (*key)->view()) {
            if (::unlink(legacy_path_->c_str()) == 0) sync_directory(legacy_path_->parent_path());
        }
    }
    return key;
}

std::expected<std::optional<mirn::secret::SecretString>, std::string>
LocalKeyFile::move_legacy_key() {
    if (!legacy_path_) return std::nullopt;
    auto legacy = read_key(*legacy_path_);
    // A read error or an absent legacy file passes through unchanged.
    if (!legacy || !legacy->has_value()) return legacy;
    // store_new_key answers the key that is at the new place afterwards, which is this one
    // unless another program moved it first; the old file goes only when the two agree.
    auto stored = store_new_key(**legacy);
    if (!stored) return std::unexpected(stored.error());
    // If another program stored a different key first, the legacy file stays and that other key is
    // answered.
    if (stored->view() == (*legacy)->view() && ::unlink(legacy_path_->c_str()) == 0) {
        sync_directory(legacy_path_->parent_path());
    }
    return std::optional<mirn::secret::SecretString>(std::move(*stored));
}

std::expected<mirn::secret::SecretString, std::string> LocalKeyFile::store_new_key(
    const mirn::secret::SecretString& key) {
    if (const int error = create_private_directories(path_.parent_path()); error != 0) {
        return std::unexpected(
            fmt::format("could not create the folder of the vault key file {}: {}", path_.string(),
                        describe_errno(error)));
    }
    // The folder holds nothing but keys: owner-only, whoever made it.
    ::chmod(path_.parent_path().c_str(), 0700);
    // Written under a temporary name and linked into place, so a reader never sees a partial key;
    // EEXIST means a key file was already there.
    const int linked = create_file_exclusively(path_, key.view(), 0600);
    if (linked == EEXIST) {
        auto existing = read_key(path_);
        if (!existing) return std::unexpected(existing.error());
        // The link saw a file at the path but the read found none, so it was deleted in between.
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

std::expected<void, std::string> LocalKeyFile::discard_key() {
    // A key file that is already gone counts as discarded, so a second call also succeeds.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(fmt::format("could not delete the vault key file {}: {}",
                                           path_.string(), describe_errno(errno)));
    }
    // Runs even when nothing was deleted; sync_directory ignores any failure.
    sync_directory(path_.parent_path());
    return {};
}

}  // namespace mirn::account_store
