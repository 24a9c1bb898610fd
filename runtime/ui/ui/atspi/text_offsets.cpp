/*
 * Answers the text interface's queries by character offset over UTF-8 text, using character_count
 * and byte_offset to turn characters into bytes. Each function clamps or rejects an incoming
 * offset against the character count before doing arithmetic on it, so INT_MIN and INT_MAX come
 * back as offsets inside the text. text_before and text_after step one character from the offset
 * and reuse text_at, while with_inserted and without edit a copy of the text and return it.
 */
#include "ui/atspi/text_offsets.hpp"

#include <algorithm>

#include "ui/atspi/snapshot.hpp"

namespace mirn::ui::atspi {
namespace {

// `offset` within [0, count]: the only offsets arithmetic is done on.
std::int32_t clamped(std::int32_t offset, std::int32_t count) {
    return std::clamp(offset, std::int32_t{0}, count);
}

TextRange nothing_at(std::int32_t offset) { return {std::string(), offset, offset}; }

}  // namespace

std::string characters(const std::string& text, std::int32_t from, std::int32_t to) {
    const std::int32_t count = character_count(text);
    // A negative end means the end of the text: with "héllo" (5 characters), characters(text, 1,
    // -1) gives "éllo", bytes 1 to 6.
    if (to < 0 || to > count) to = count;
    from = clamped(from, count);
    if (from >= to) return {};
    const std::size_t begin = byte_offset(text, from);
    return text.substr(begin, byte_offset(text, to) - begin);
}

TextRange text_at(const std::string& text, std::int32_t offset, std::uint32_t boundary) {
    const std::int32_t count = character_count(text);
    // Any boundary other than 0 answers the whole text, spanning 0 to count.
    if (boundary != 0) return {text, 0, count};
    // An offset outside the text gets an empty range at the clamped offset: INT_MAX on a
    // 5-character text gives ("", 5, 5).
    if (offset < 0 || offset >= count) return nothing_at(clamped(offset, count));
    return {characters(text, offset, offset + 1), offset, offset + 1};
}

TextRange text_before(const std::string& text, std::int32_t offset, std::uint32_t boundary) {
    const std::int32_t count = character_count(text);
    if (boundary != 0) return nothing_at(0);
    const std::int32_t at = clamped(offset, count);
    // Offset 9 on a 5-character text clamps to 5 and answers character 4.
    if (at == 0) return nothing_at(0);
    return text_at(text, at - 1, boundary);
}

TextRange text_after(const std::string& text, std::int32_t offset, std::uint32_t boundary) {
    const std::int32_t count = character_count(text);
    if (boundary != 0) return nothing_at(count);
    // Before the text, the character after is the first one.
    if (offset < 0) return text_at(text, 0, boundary);
    // Comparing with count - 1 rather than computing offset + 1 keeps INT_MAX from overflowing;
    // count is never negative, so count - 1 is at least -1.
    if (offset >= count - 1) return nothing_at(count);
    return text_at(text, offset + 1, boundary);
}

std::int32_t character_at(const std::string& text, std::int32_t offset) {
    if (offset < 0 || offset >= character_count(text)) return 0;
    const std::string c = characters(text, offset, offset + 1);
    if (c.empty()) return 0;
    // Decodes the one UTF-8 character.
    const auto b = [&c](std::size_t i) { return static_cast<std::uint32_t>(
                                             static_cast<unsigned char>(c[i])); };
    std::uint32_t code = b(0);
    // A lead byte keeps 5, 4 or 3 bits for 2, 3 or 4 bytes, each further byte 6: "é" (0xC3 0xA9)
    // gives (0x03 << 6) | 0x29 = 0xE9.
    if (c.size() == 2) code = ((code & 0x1f) << 6) | (b(1) & 0x3f);
    if (c.size() == 3) code = ((code & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
    if (c.size() == 4) {
        code = ((code & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) |
               (b(3) & 0x3f);
    }
    return static_cast<std::int32_t>(code);
}

std::string with_inserted(std::string text, std::int32_t at, const std::string& inserted) {
    // Offset -3 inserts at the start, one past the end appends.
    text.insert(byte_offset(text, clamped(at, character_count(text))), inserted);
    return text;
}

std::string without(std::string text, std::int32_t from, std::int32_t to) {
    const std::int32_t count = character_count(text);
    if (to < 0 || to > count) to = count;
    from = clamped(from, count);
    // Ends in either order: without(t, 4, 1) removes what without(t, 1, 4) does.
    if (from > to) std::swap(from, to);
    const std::size_t begin = byte_offset(text, from);
    text.erase(begin, byte_offset(text, to) - begin);
    return text;
}

}  // namespace mirn::ui::atspi
