#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "json/value.hpp"

namespace mirn::json {

// `value` as indented JSON: two spaces per level, one member or element per line, ": " after
// each key, {} and [] for empty containers, the shortest round-trip form for floats, and no
// newline at the end. `depth` is the level the value stands at inside an enclosing document:
// its first line is not indented, its later lines are as they would be at that level. A float
// that is not finite cannot be written.
std::expected<std::string, std::string> write_pretty(const Value& value, std::size_t depth = 0);

}  // namespace mirn::json
