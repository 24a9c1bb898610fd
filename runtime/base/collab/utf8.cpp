/*
 * Checks and walks UTF-8 for text objects. sequence_length decodes one sequence and rejects
 * anything that is not a well-formed scalar value; is_valid and lossy build on it, while length
 * and byte_offset only count lead bytes and so rely on the text being valid already.
 */
#include "collab/utf8.hpp"

#include <cstdint>

namespace mirn::collab::utf8 {
namespace {

constexpr bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t sequence_length(std::string_view text, std::size_t offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    const std::size_t left = text.size() - offset;
    const unsigned char c = *p;
    std::size_t extra = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    // At least extra + 1 bytes must remain from offset; a three-byte lead with only two bytes left
    // gives 0.
    if (left <= extra) return 0;
    for (std::size_t i = 1; i <= extra; ++i) {
        if (!is_continuation(p[i])) return 0;
        // Each continuation adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not scalar values.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return extra + 1;
}

bool is_valid(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t step = sequence_length(text, offset);
        if (step == 0) return false;
        offset += step;
    }
    return true;
}

std::string lossy(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t step = sequence_length(bytes, offset);
        if (step == 0) {
            text += kReplacement;
            // Only the bad byte is skipped, so each stray byte becomes its own U+FFFD and a valid
            // sequence right after it is kept.
            ++offset;
        } else {
            text.append(bytes.substr(offset, step));
            offset += step;
        }
    }
    return text;
}

std::size_t length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        // Counts lead bytes: "é!" (C3 A9 21) gives 2.
        if (!is_continuation(static_cast<unsigned char>(c))) ++n;
    }
    return n;
}

std::optional<std::size_t> byte_offset(std::string_view text, std::size_t position) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
        if (seen == position) return i;
        ++seen;
    }
    // A position equal to the scalar count maps to the end, so an insertion point may sit after
    // the last scalar; anything larger has no offset.
    if (seen == position) return text.size();
    return std::nullopt;
}

}  // namespace mirn::collab::utf8
