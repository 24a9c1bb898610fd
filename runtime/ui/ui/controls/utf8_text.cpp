/*
 * Steps and counts UTF-8 text by code point. sequence_length decodes and validates one sequence,
 * and every boundary function treats a byte with no valid sequence as a one-byte code point so
 * that movement always advances. splice_between compares two texts with these boundaries and
 * reports the difference in code points.
 */
#include "ui/controls/utf8_text.hpp"

#include <algorithm>
#include <cstdint>

namespace mirn::ui::controls {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

namespace detail {

// Precondition: offset < text.size(). Returns 0 for truncated sequences, overlong forms (C0 80
// decodes to 0, below the minimum 0x80), values above U+10FFFF and surrogates.
std::size_t sequence_length(std::string_view text, std::size_t offset) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(offset);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        code = lead & 0x07;
    } else {
        // A stray continuation byte or a lead of F8 or above starts no sequence.
        return 0;
    }
    if (offset + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(byte(offset + i))) return 0;
        code = (code << 6) | (byte(offset + i) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool is_control(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    // C0 controls and DEL in one byte; in two bytes, C2 80 to C2 9F are the C1 controls U+0080 to
    // U+009F.
    if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
    return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

}  // namespace detail

using detail::sequence_length;

std::size_t next_boundary(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    // The max with 1 steps over an invalid byte alone instead of stalling.
    return offset + std::max<std::size_t>(1, sequence_length(text, offset));
}

std::size_t previous_boundary(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    if (offset == 0) return 0;
    // Walk back over at most three continuation bytes to a lead that spans up to `offset`.
    for (std::size_t back = 1; back <= 4 && back <= offset; ++back) {
        const std::size_t start = offset - back;
        const std::size_t length = sequence_length(text, start);
        if (length == back) return start;
        // A non-continuation byte cannot lie inside a longer sequence, so no start further back
        // can reach offset.
        if (!is_continuation(static_cast<unsigned char>(text[start]))) break;
    }
    // With no valid sequence ending at offset, the previous byte counts as a code point on its
    // own.
    return offset - 1;
}

std::size_t floor_boundary(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t at = 0;
    // Walks from the start so the result agrees with next_boundary's stepping, including over
    // invalid bytes.
    while (at < offset) {
        const std::size_t next = next_boundary(text, at);
        if (next > offset) break;
        at = next;
    }
    return at;
}

std::size_t code_points(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = next_boundary(text, at)) ++count;
    return count;
}

std::string sanitize_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_line(text, out);
    return out;
}

TextSplice splice_between(std::string_view before, std::string_view after) {
    // Common prefix and suffix, on code-point boundaries of both texts.
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size()) {
        const std::size_t next = next_boundary(before, prefix);
        // Compares whole code points, so the prefix never ends inside a sequence in either text.
        if (next != next_boundary(after, prefix) ||
            before.substr(prefix, next - prefix) != after.substr(prefix, next - prefix)) {
            break;
        }
        prefix = next;
    }
    std::size_t end_before = before.size();
    std::size_t end_after = after.size();
    while (end_before > prefix && end_after > prefix) {
        const std::size_t b = previous_boundary(before, end_before);
        const std::size_t a = previous_boundary(after, end_after);
        // The suffix must not overlap the prefix. For example, "aa" to "aaa" gives a 2-byte
        // prefix, the loop never runs, and the result is position 2, deleted 0, inserted "a".
        if (b < prefix || a < prefix || end_before - b != end_after - a ||
            before.substr(b, end_before - b) != after.substr(a, end_after - a)) {
            break;
        }
        end_before = b;
        end_after = a;
    }
    // Position and deleted count are converted from bytes to code points; the inserted text stays
    // UTF-8 bytes.
    return {code_points(before.substr(0, prefix)),
            code_points(before.substr(prefix, end_before - prefix)),
            std::string(after.substr(prefix, end_after - prefix))};
}

}  // namespace mirn::ui::controls
