#pragma once

#include <optional>
#include <string>

#include "json/value.hpp"

namespace settings::panes::devices_sync {

// The text of a JSON string value; none for any other kind of value and for no value at all, so
// `opt_json_str(doc.find("name"))` reads an optional text member.
std::optional<std::string> opt_json_str(const mirn::json::Value* value);

}  // namespace settings::panes::devices_sync
