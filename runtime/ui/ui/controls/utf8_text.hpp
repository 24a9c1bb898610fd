#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Code-point steps over UTF-8 text for editing. Offsets are byte offsets that always sit on a
// code-point boundary; invalid bytes count as one code point each, so a cursor never stalls.
namespace mirn::ui::controls {

// The boundary after the code point at `offset` (the size at the end).
std::size_t next_boundary(std::string_view text, std::size_t offset);
// The boundary before `offset` (0 at the start).
std::size_t previous_boundary(std::string_view text, std::size_t offset);
// `offset` moved back onto the nearest boundary at or before it, and into the text.
std::size_t floor_boundary(std::string_view text, std::size_t offset);
// Number of code points.
std::size_t code_points(std::string_view text);

// Appends `text` to `out` with every byte that does not start or continue a well-formed sequence
// replaced by U+FFFD, and control characters (line breaks and tabs included) dropped: what a
// one-line field accepts from outside. `out` is any text with append(std::string_view).
template <class Out>
void append_line(std::string_view text, Out& out);

std::string sanitize_line(std::string_view text);

// The smallest edit that turns `before` into `after`, positions and lengths in code points.
struct TextSplice {
    std::size_t position = 0;
    std::size_t deleted = 0;
    std::string inserted;
};
TextSplice splice_between(std::string_view before, std::string_view after);

namespace detail {
// Bytes of the well-formed sequence at `offset`, or 0 when none starts there.
std::size_t sequence_length(std::string_view text, std::size_t offset);
bool is_control(std::string_view sequence);
}  // namespace detail

template <class Out>
void append_line(std::string_view text, Out& out) {
    std::size_t at = 0;
    while (at < text.size()) {
        // A run of printable ASCII, most of any text, is copied whole rather than byte by byte.
        std::size_t run = at;
        while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F) ++run;
        if (run > at) {
            out.append(text.substr(at, run - at));
            at = run;
            continue;
        }
        const std::size_t length = detail::sequence_length(text, at);
        if (length == 0) {
            out.append("\xEF\xBF\xBD");
            ++at;
            continue;
        }
        const std::string_view sequence = text.substr(at, length);
        if (!detail::is_control(sequence)) out.append(sequence);
        at += length;
    }
}

}  // namespace mirn::ui::controls
