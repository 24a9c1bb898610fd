#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mirn::toolkit {

inline constexpr std::string_view kKeyActionPrefix = "mirn.key-action:";

// "mirn.key-action:" + name + ":" + path, the path one or more decimal numbers joined by "/".
struct KeyActionIdentifier {
    std::string_view name;  // may be empty and may contain ':'
    std::vector<std::uint64_t> path;
};

// The prefix is compared byte for byte; the name ends at the last ':'. Each path piece is a
// decimal number that fits 64 bits, with at most one leading '+'; an empty piece, a '-', any
// other character or an overflow refuses the whole identifier.
std::optional<KeyActionIdentifier> parse_key_action(std::string_view identifier);

}  // namespace mirn::toolkit
