#pragma once

// Bounds on what others give this program. A service, a file or a caller may send a name of any
// length and a list of any size; keeping, comparing, laying out and publishing them all costs
// time and memory with every byte, on every frame that shows them. What is read from outside is
// bounded where it is read, once.

#include <cstddef>
#include <string>
#include <string_view>

namespace mirn::bounded_text {

inline constexpr std::string_view kEllipsis = "\u2026";

// The most code points of a name the machine gives (a network, a device, a battery's model):
// far more than any real one has, and few enough to lay out within a frame.
inline constexpr std::size_t kNameLimit = 200;
// The most code points of a message of someone else's that a failure text quotes.
inline constexpr std::size_t kQuotedLimit = 240;
// The most code points of a helper program's or a tool's error text a page quotes. A helper's
// error stream is the only word of why a press failed (pkexec's refusal ahead of the helper's own
// reason runs past 400), so more of it is kept than of a service's message.
inline constexpr std::size_t kHelperQuotedLimit = 512;
// The most items of one list read from a service: more than a page can show or a person can
// look through, and what automation can list.
inline constexpr std::size_t kListLimit = 256;

// `text` when it has at most `limit` code points; otherwise its first `limit` - 1 code points
// followed by an ellipsis, so that the result never has more than `limit`.
std::string shortened(std::string_view text, std::size_t limit);

// A name the machine gives, as it is shown and compared: at most kNameLimit code points.
inline std::string name_of(std::string_view text) { return shortened(text, kNameLimit); }
// What a service or a helper program said, as a page quotes it: one line in words of at most
// kQuotedLimit code points (quoted_message.cpp says how). Every text of a service's or a
// helper's that a page shows is read through it, so that none shows a traceback, a hint to run
// another program, a library's error code or three lines in a column made for one. Empty when
// nothing in words is left.
std::string quoted_message(std::string_view said);
// As quoted_message, and `fallback` when nothing in words is left (a helper that failed silent).
std::string quoted_message_or(std::string_view said, std::string_view fallback);
// What a helper program or a tool wrote to its error stream, as a page quotes it: the same one
// line in words as quoted_message, of which the first kHelperQuotedLimit code points are kept.
std::string helper_message(std::string_view said);
// As helper_message, and `fallback` when nothing in words is left.
std::string helper_message_or(std::string_view said, std::string_view fallback);

}  // namespace mirn::bounded_text
