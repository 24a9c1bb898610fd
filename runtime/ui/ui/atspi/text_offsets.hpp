#pragma once

// The text interface's answers by character offset. A screen reader (or any peer on the
// accessibility bus) may send any 32-bit offset, INT_MIN and INT_MAX included: every offset is
// checked against the text before any arithmetic on it, and answered offsets stay within the text.

#include <cstdint>
#include <string>
#include <tuple>

namespace mirn::ui::atspi {

// Text and the character offsets it spans: what GetTextAtOffset and its kin answer.
using TextRange = std::tuple<std::string, std::int32_t, std::int32_t>;

// The text between two character offsets; a negative or too large end means the end of the text.
std::string characters(const std::string& text, std::int32_t from, std::int32_t to);
// The text around an offset by boundary: one character for 0, else the whole text, which is one
// line of one sentence in every text the window shows.
TextRange text_at(const std::string& text, std::int32_t offset, std::uint32_t boundary);
// The character before and after an offset (boundary 0); nothing for other boundaries.
TextRange text_before(const std::string& text, std::int32_t offset, std::uint32_t boundary);
TextRange text_after(const std::string& text, std::int32_t offset, std::uint32_t boundary);
// The code point at an offset, 0 outside the text.
std::int32_t character_at(const std::string& text, std::int32_t offset);
// The text with `inserted` put at a character offset (clamped into the text).
std::string with_inserted(std::string text, std::int32_t at, const std::string& inserted);
// The text without the characters between two offsets (in either order, clamped into the text).
std::string without(std::string text, std::int32_t from, std::int32_t to);

}  // namespace mirn::ui::atspi
