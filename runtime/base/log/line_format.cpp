/*
 * Builds an event's single text line: the target, the quoted message, then each field in the order
 * given, as a sanitized name and either a quoted value or the bare redacted marker.
 */
#include "log/line_format.hpp"

#include "escape/quoted.hpp"

namespace mirn::log::detail {
namespace {

void append_name(std::string& out, std::string_view name) {
    // An empty name would leave a bare "=value"; it is written as "_" instead.
    if (name.empty()) {
        out += '_';
        return;
    }
    for (const char c : name) {
        // Only ASCII letters, digits and _ . - pass; every other byte becomes one '_', so a
        // two-byte "é" becomes "__".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        out += plain ? c : '_';
    }
}

}  // namespace

std::string quoted(std::string_view value) {
    std::string out;
    // Room for the two quotes; escapes may still grow the string.
    out.reserve(value.size() + 2);
    escape::append_quoted(out, value, escape::ControlBytes::hex);
    return out;
}

std::string format_line(std::string_view target, std::string_view message,
                        std::initializer_list<Field> fields) {
    std::string line(target);
    line += ": ";
    line += field::kMessage;
    line += '=';
    line += quoted(message);
    for (const Field& f : fields) {
        line += ' ';
        append_name(line, f.name);
        line += '=';
        line += f.redacted ? std::string(kRedactedValue) : quoted(f.value);
    }
    return line;
}

}  // namespace mirn::log::detail
