#pragma once

// Node identifiers reach the command lines of helper programs (one of them runs as root), yet
// come from discovery output and from files other programs write. Only an identifier of this
// shape is passed on: non-empty, at most 128 characters of [A-Za-z0-9._:-], and not beginning
// with "-" (so it can never read as an option).

#include <cstddef>
#include <string_view>

namespace settings::panes::devices_sync {

inline constexpr std::size_t kMeshIdentifierLimit = 128;

bool valid_mesh_identifier(std::string_view identifier);

}  // namespace settings::panes::devices_sync
