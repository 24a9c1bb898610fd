/*
 * Trims Unicode white space from both ends of a login name or secret, and refuses text that holds
 * a control character. Both functions walk the text code point by code point with a small UTF-8
 * decoder. Where the bytes are not UTF-8, the trim stops and the control check steps over a single
 * byte. The trailing side steps backwards to the start of the last code point and decodes forwards
 * from there.
 */
#include "account_probe/login_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "account_probe/probe_messages.hpp"

namespace settings::account_probe {
namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The code point at the start of `text`, or nothing when the bytes there are not UTF-8.
std::optional<Decoded> decode(std::string_view text) {
    // byte(0) reads text[0] unchecked; every caller here passes non-empty text.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return Decoded{lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // A sequence cut short at the end of the text is not UTF-8.
    if (text.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Example: bytes E2 80 A8 start with 0x02, become (0x02<<6)|0x00 = 0x80, then
        // (0x80<<6)|0x28 = 0x2028.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    return Decoded{value, length};
}

bool is_white_space(char32_t c) {
    // Unicode's White_Space property.
    static constexpr std::array<char32_t, 9> kSingles = {0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                                        0x2029, 0x202F, 0x205F, 0x3000};
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A) ||
           std::ranges::find(kSingles, c) != kSingles.end();
}

// The C0 controls, DEL and the C1 controls.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The length of the white space at the end of `text`.
std::size_t trailing_white_space(std::string_view text) {
    std::size_t trimmed = 0;
    while (trimmed < text.size()) {
        // Step back to the start of the last code point (at most four bytes).
        std::size_t start = text.size() - trimmed - 1;
        // Limits the backward step to three continuation bytes, the most any code point has.
        const std::size_t floor = start >= 3 ? start - 3 : 0;
        while (start > floor && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const auto last = decode(text.substr(start, text.size() - trimmed - start));
        // The decoded code point must end exactly at the current trimmed end. If stray
        // continuation bytes lie past it, trimming stops there.
        if (!last || start + last->length != text.size() - trimmed ||
            !is_white_space(last->code_point)) {
            break;
        }
        trimmed += last->length;
    }
    return trimmed;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto first = decode(text);
        if (!first || !is_white_space(first->code_point)) {
            break;
        }
        text.remove_prefix(first->length);
    }
    text.remove_suffix(trailing_white_space(text));
    return text;
}

std::expected<void, std::string> check_login_text(std::string_view text) {
    while (!text.empty()) {
        const auto next = decode(text);
        // Bytes that are not UTF-8 are stepped over one at a time and never cause a refusal.
        const std::size_t length = next ? next->length : 1;
        if (next && is_control(next->code_point)) {
            return std::unexpected(std::string(messages::kLoginControlCharacters));
        }
        text.remove_prefix(length);
    }
    return {};
}

}  // namespace settings::account_probe
