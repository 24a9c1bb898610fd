#pragma once

// Small file primitives the account stores share.

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "atomic_file/safe_read.hpp"
#include "secret/secret_string.hpp"

namespace mirn::account_store {

// The whole file (a regular file of at most 16 MiB), or none when it does not exist; else why it
// cannot be read. `links` says whether a symbolic link there is read through or refused.
std::expected<std::optional<std::string>, std::string> read_file_if_exists(
    const std::filesystem::path& path,
    mirn::atomic_file::Links links = mirn::atomic_file::Links::follow);

// A key file straight into wiping storage: a regular file of at most a few KiB, never through a
// link; none when it does not exist, else why it cannot be read.
std::expected<std::optional<mirn::secret::SecretString>, std::string> read_secret_file(
    const std::filesystem::path& path);

// Creates `path` holding `bytes` with `mode`, whole or not at all, and never replaces a file that
// is already there (then answers EEXIST). Answers 0 on success.
int create_file_exclusively(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Creates `directory` and its missing ancestors with mode 0700; answers 0 or an errno value.
int create_private_directories(const std::filesystem::path& directory);

// Flushes a folder's entry list, so that a rename or deletion in it survives a crash.
void sync_directory(const std::filesystem::path& directory) noexcept;

// The platform's description of an errno value.
std::string describe_errno(int error);

}  // namespace mirn::account_store
