/*
 * Returns a JSON value's string text, or none when the pointer is null or the value is not a
 * string.
 */
#include "panes/devices_sync/json_member.hpp"

namespace settings::panes::devices_sync {

std::optional<std::string> opt_json_str(const mirn::json::Value* value) {
    if (value == nullptr) return std::nullopt;
    const std::string* text = value->as_string();
    if (text == nullptr) return std::nullopt;
    return *text;
}

}  // namespace settings::panes::devices_sync
