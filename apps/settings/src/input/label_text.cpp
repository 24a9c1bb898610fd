/*
 * Lower-cases UTF-8 text one code point at a time and trims ASCII white space. decode reads one
 * well-formed sequence, lower maps the code point, and encode writes it back, so unicode_lower
 * never emits a sequence decode would refuse unless it was copied unchanged. Bytes that start no
 * well-formed sequence pass through one by one, so bad input never stops the walk.
 */
#include "input/label_text.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <optional>

namespace settings::input {
namespace {

// The C.UTF-8 character table carries the whole Unicode case mapping, whatever the process
// locale is; without it only ASCII is folded.
locale_t utf8_ctype() {
    // Made on the first call and shared by every later one; when newlocale fails it stays null and
    // lower then leaves non-ASCII code points as they are.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return locale;
}

char32_t lower(char32_t c) {
    // ASCII is folded without the locale, so plain letters fold even when the C.UTF-8 table is
    // unavailable.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    const locale_t locale = utf8_ctype();
    if (locale == nullptr) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// Precondition: `at` is inside `text`. Example: "é" is 0xC3 0xA9; the lead matches 110xxxxx, so
// length 2 and value 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is at least the minimum 0x80 and
// is accepted. The overlong 0xC0 0x80 gives 0, below 0x80, and is refused, as are surrogates and
// values past U+10FFFF.
std::optional<Decoded> decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) return Decoded{lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused before any byte beyond the text is
    // read.
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{value, length};
}

// The byte count follows the value's range, mirroring decode's leads, so any value decode accepted
// round-trips.
void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The result views the caller's buffer, so it lives only as long as that storage; all-space or
// empty text gives an empty view.
std::string_view trim_space(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

std::string unicode_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const auto decoded = decode(text, at)) {
            encode(lower(decoded->code_point), out);
            at += decoded->length;
        } else {
            // For example, a lone 0xFF byte is copied as is and the walk resumes at the next byte.
            out += text[at];
            ++at;
        }
    }
    return out;
}

}  // namespace settings::input
