#pragma once

#include <string>
#include <string_view>

// Byte-wise text helpers for search: only ASCII letters are case-folded, so matching never
// depends on the locale and non-ASCII bytes compare exactly.
namespace mirn::ui {

// `text` without leading and trailing white space (ASCII and the Unicode space characters,
// read as UTF-8).
std::string_view trim_white_space(std::string_view text);

// A copy of `text` with A-Z turned into a-z.
std::string ascii_lower(std::string_view text);

}  // namespace mirn::ui
