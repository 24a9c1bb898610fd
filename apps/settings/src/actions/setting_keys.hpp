#pragma once

// Which setting keys exist and what each takes. A key takes a boolean or a text of 1 to 1024
// bytes; every other key is refused, and no key takes a number.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace settings {

enum class SettingKeyKind : std::uint8_t { Refused, Bool, Text };

inline constexpr std::size_t max_setting_text_bytes = 1024;

SettingKeyKind setting_key_kind(std::string_view key);

}  // namespace settings
