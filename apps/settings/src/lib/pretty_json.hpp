#pragma once

#include <expected>
#include <string>

#include "json/value.hpp"

namespace settings {

// `value` as indented JSON: two spaces per level, one member or element per line, ": " after
// each key, {} and [] for empty containers, the shortest round-trip form for floats, and no
// newline at the end. A float that is not finite cannot be written.
std::expected<std::string, std::string> write_pretty_json(const mirn::json::Value& value);

}  // namespace settings
