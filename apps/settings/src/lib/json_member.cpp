/*
 * A copy of the string a JSON value holds; none when the pointer is null or the value is no
 * string.
 */
#include "lib/json_member.hpp"

namespace settings {

std::optional<std::string> opt_json_str(const mirn::json::Value* value) {
    if (value == nullptr) return std::nullopt;
    const std::string* text = value->as_string();
    if (text == nullptr) return std::nullopt;
    return *text;
}

}  // namespace settings
