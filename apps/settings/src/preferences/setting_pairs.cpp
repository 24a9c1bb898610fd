/*
 * Builds (key, value) entries for setting lists: a key with a boolean setting value, or with a
 * string copied from a view or moved in.
 */
#include "preferences/setting_pairs.hpp"

namespace settings {

std::pair<std::string, actions::SettingValue> bool_setting_pair(std::string_view key, bool flag) {
    return {std::string(key), actions::setting_value::Bool{flag}};
}

std::pair<std::string, std::string> str_pair(std::string_view key, std::string_view value) {
    return {std::string(key), std::string(value)};
}

std::pair<std::string, std::string> string_ref_pair(std::string_view key, std::string value) {
    return {std::string(key), std::move(value)};
}

}  // namespace settings
