#pragma once

// For this module only: the index file of an identity folder as records.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "identities/identities.hpp"

namespace mirn::identities::detail {

// The entries of the index at `dir`; none when the folder or the index is missing. An index that
// is there but unreadable, not valid JSON or not a list of entries is an error naming it.
std::expected<std::vector<IdentityEntry>, std::string> read_index(const std::filesystem::path& dir);

// Replaces the index atomically (0600, its folder made 0700 when missing).
std::expected<void, std::string> write_index(const std::filesystem::path& dir,
                                             const std::vector<IdentityEntry>& entries);

}  // namespace mirn::identities::detail
