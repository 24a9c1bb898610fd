#pragma once

#include <string>
#include <string_view>

namespace settings::input {

// The text without surrounding ASCII white space.
std::string_view trim_space(std::string_view text);

// The UTF-8 text with every code point lower-cased by the Unicode simple case mapping; bytes
// that are not well-formed UTF-8 are kept as they are.
std::string unicode_lower(std::string_view text);

}  // namespace settings::input
