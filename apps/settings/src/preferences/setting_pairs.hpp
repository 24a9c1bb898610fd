#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "payloads/setting_action.hpp"

// (key, value) entries for the setting lists that panes hand to the setting action.
namespace settings {

std::pair<std::string, actions::SettingValue> bool_setting_pair(std::string_view key, bool flag);

std::pair<std::string, std::string> str_pair(std::string_view key, std::string_view value);

// The value is moved in rather than copied.
std::pair<std::string, std::string> string_ref_pair(std::string_view key, std::string value);

}  // namespace settings
