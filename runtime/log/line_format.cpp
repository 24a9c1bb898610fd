/*
 * Formats one log line: the target, a colon, then space-separated name=value pairs, starting with
 * the message under field::message. Values are quoted so that a line never breaks, and names are
 * reduced to a safe character set. Redacted fields print a fixed marker in place of their value.
 */
#include "log/line_format.hpp"

#include <array>

namespace mirn::log::detail {
namespace {

// Keeps each name a single token with no '=', space or quote: "user id" becomes "user_id", and an
// empty name becomes "_" so the pair still has a left side.
void append_name(std::string& out, std::string_view name) {
    if (name.empty()) {
        out += '_';
        return;
    }
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        out += plain ? c : '_';
    }
}

}  // namespace

// Uses the same quoting as escape::append_quoted with ControlBytes::hex: the short escapes, then
// \xNN with two lowercase digits for other control bytes.
std::string quoted(std::string_view value) {
    constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\x";
                    out += hex[byte >> 4];
                    out += hex[byte & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string format_line(std::string_view target, std::string_view message,
                        std::initializer_list<Field> fields) {
    std::string line(target);
    line += ": ";
    line += field::message;
    line += '=';
    line += quoted(message);
    for (const Field& f : fields) {
        line += ' ';
        append_name(line, f.name);
        line += '=';
        // A redacted field writes redacted_value unquoted, and its value is never read.
        line += f.redacted ? std::string(redacted_value) : quoted(f.value);
    }
    return line;
}

}  // namespace mirn::log::detail
