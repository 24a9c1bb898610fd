#pragma once

// Small file primitives the account stores share. Errors are errno values so that callers can
// tell a missing file from one that cannot be read.

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "secret/secret_string.hpp"

namespace accounts {

// The whole file, or none when it does not exist.
std::expected<std::optional<std::string>, int> read_file_if_exists(
    const std::filesystem::path& path);

// Reads at most `limit` bytes straight into wiping storage.
std::expected<mirn::secret::SecretString, int> read_secret_file(const std::filesystem::path& path,
                                                                std::size_t limit);

// Creates `path` holding `bytes` with `mode`, whole or not at all, and never replaces a file that
// is already there (then answers EEXIST). Answers 0 on success.
int create_file_exclusively(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Creates `directory` and its missing ancestors with mode 0700; answers 0 or an errno value.
int create_private_directories(const std::filesystem::path& directory);

// Flushes a folder's entry list, so that a rename or deletion in it survives a crash.
void sync_directory(const std::filesystem::path& directory) noexcept;

// The platform's description of an errno value.
std::string describe_errno(int error);

}  // namespace accounts
