/*
 * Converts an action address between its text form, "action:" then resource, "/", then action, and
 * its two parts. Encoding percent-escapes '%', '/', control bytes and DEL with uppercase hex.
 * Decoding splits on the single raw '/', then unescapes each part and rejects any escape that
 * encode would not write, so each address has exactly one text form.
 */
#include "actions/action_address.hpp"

#include <fmt/format.h>

#include <optional>

namespace mirn::actions {
namespace {

constexpr std::string_view kPrefix = "action:";
constexpr std::string_view kHex = "0123456789ABCDEF";

// Escaping '/' keeps the separator unique, and escaping '%' keeps escapes unambiguous.
bool needs_escape(unsigned char c) { return c == '%' || c == '/' || c < 0x20 || c == 0x7F; }

void append_escaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (needs_escape(c)) {
            out.push_back('%');
            // High nibble, then low: '/' (0x2F) becomes %2F.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
}

// kHex holds only uppercase digits, so %2f counts as malformed.
std::optional<int> hex_digit(char c) {
    auto at = kHex.find(c);
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<int>(at);
}

// Only the escapes that encode() writes are accepted, so every address has one text form.
std::expected<std::string, std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // An escape needs '%' plus two digits; in "ab%2" the '%' at byte 2 has only two bytes
        // left, so it is truncated.
        if (text.size() - i < 3) {
            return std::unexpected(fmt::format("truncated escape at byte {}", i));
        }
        auto high = hex_digit(text[i + 1]);
        auto low = hex_digit(text[i + 2]);
        if (!high || !low) return std::unexpected(fmt::format("malformed escape at byte {}", i));
        auto c = static_cast<unsigned char>(*high * 16 + *low);
        // %41 would be 'A', which encode never escapes, so it is refused.
        if (!needs_escape(c)) {
            return std::unexpected(fmt::format("unnecessary escape at byte {}", i));
        }
        out.push_back(static_cast<char>(c));
        // Together with the loop's increment, this moves past both hex digits.
        i += 2;
    }
    return out;
}

}  // namespace

std::string ActionAddress::encode() const {
    std::string out(kPrefix);
    append_escaped(out, resource);
    out.push_back('/');
    append_escaped(out, action);
    return out;
}

std::expected<ActionAddress, std::string> ActionAddress::decode(std::string_view text) {
    if (!text.starts_with(kPrefix))
        return std::unexpected("action address must begin with action:");
    text.remove_prefix(kPrefix.size());
    auto separator = text.find('/');
    if (separator == std::string_view::npos) {
        return std::unexpected("action address has no separator between resource and action");
    }
    // An escaped '/' appears as %2F, so a second raw '/' cannot come from encode.
    if (text.find('/', separator + 1) != std::string_view::npos) {
        return std::unexpected("action address has more than one separator");
    }
    auto resource = unescape(text.substr(0, separator));
    if (!resource) return std::unexpected(resource.error());
    auto action = unescape(text.substr(separator + 1));
    if (!action) return std::unexpected(action.error());
    // An empty resource is allowed, but an empty action is not.
    if (action->empty()) return std::unexpected("action address names no action");
    return ActionAddress{std::move(*resource), std::move(*action)};
}

}  // namespace mirn::actions
