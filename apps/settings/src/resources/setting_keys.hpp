#pragma once

// Which setting keys exist and what each takes. A key takes a boolean or a text of 1 to 1024
// bytes; every other key is refused, and no key takes a number. No key is longer than 256 bytes:
// the longest a family can name (a notification rule of a 160-byte application id) fits.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace settings {

enum class SettingKeyKind : std::uint8_t { Refused, Bool, Text };

inline constexpr std::size_t kMaxSettingTextBytes = 1024;
inline constexpr std::size_t kMaxSettingKeyBytes = 256;

SettingKeyKind setting_key_kind(std::string_view key);

// Whether the key belongs to a family that names keys without end (default applications,
// per-application notification rules), as against one of the fixed keys.
bool is_family_setting_key(std::string_view key);

}  // namespace settings
