#pragma once

#include <bitset>
#include <string_view>

#include "sidebar/section.hpp"

namespace settings {

// Sections by their stored index.
using SectionSet = std::bitset<kSectionCount>;

// The sections `query` finds: exactly those `section_matches` finds, in one pass over the query
// and without copying it, however long it is.
SectionSet sections_found(std::string_view query);

}  // namespace settings
