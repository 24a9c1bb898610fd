#pragma once

// Bounds a text before it is laid out: what a person or a caller entered may be any length, and
// laying it out costs time with every code point, for every frame that shows it.

#include <cstddef>
#include <string>
#include <string_view>

namespace mirn::ui::text {

inline constexpr std::string_view kEllipsis = "\u2026";

// `text` when it has at most `limit` code points; otherwise its first `limit` - 1 code points
// followed by an ellipsis, so that the result never has more than `limit`.
std::string shortened(std::string_view text, std::size_t limit);

}  // namespace mirn::ui::text
