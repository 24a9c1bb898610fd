/*
 * Parses key-action identifiers: strips the fixed prefix, splits the name off at the last colon,
 * and reads the slash-separated path with a digit-only helper; one bad piece refuses everything.
 */
#include "toolkit/key_action.hpp"

#include <charconv>

namespace mirn::toolkit {
namespace {

std::optional<std::uint64_t> parse_piece(std::string_view piece) {
    // Only one leading '+' is dropped; a second one fails the digit check below.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<KeyActionIdentifier> parse_key_action(std::string_view identifier) {
    if (!identifier.starts_with(kKeyActionPrefix)) return std::nullopt;
    std::string_view rest = identifier.substr(kKeyActionPrefix.size());
    // Searching from the end lets names hold colons: "a:b:3/0" yields name "a:b" and path 3, 0.
    auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;

    KeyActionIdentifier parsed{rest.substr(0, colon), {}};
    std::string_view path = rest.substr(colon + 1);
    while (true) {
        auto slash = path.find('/');
        auto number = parse_piece(path.substr(0, slash));
        if (!number) return std::nullopt;
        parsed.path.push_back(*number);
        // A trailing slash leaves an empty last piece, which parse_piece refuses.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parsed;
}

}  // namespace mirn::toolkit
