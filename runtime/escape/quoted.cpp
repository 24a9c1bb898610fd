/*
 * Writes text as one double-quoted, single-line token. The two escapes with short forms are
 * backslash-quoted, newline, return and tab get their short escapes, and the remaining control
 * bytes are written in one of two styles chosen by the caller.
 */
#include "escape/quoted.hpp"

namespace mirn::escape {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_control(std::string& out, unsigned char byte, ControlBytes control) {
    switch (control) {
        case ControlBytes::debug:
            if (byte == 0) {
                out += "\\0";
                return;
            }
            out += "\\u{";
            if (byte >= 0x10) out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xf];
            out += '}';
            return;
        case ControlBytes::hex:
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xf];
            return;
    }
}

}  // namespace

void append_quoted(std::string& out, std::string_view text, ControlBytes control) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The short escapes are matched first because \n, \r and \t are also below 0x20. Bytes
        // from 0x80 up are copied unchanged, so UTF-8 passes through intact.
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
                    append_control(out, byte, control);
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace mirn::escape
