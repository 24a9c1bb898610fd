/*
 * Writes text in double quotes in one of three escape forms. append_quoted picks a template
 * instantiation once, so the per-byte tests are fixed to that form; within it, needs_escape
 * selects bytes, short_escape tries a two-character form, and append_control writes the rest in
 * the form's numeric style.
 */
#include "escape/quoted.hpp"

namespace mirn::escape {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

template <ControlBytes Form>
constexpr bool needs_escape(unsigned char byte) {
    if (byte < 0x20 || byte == '"' || byte == '\\') return true;
    // DEL counts as a control byte in debug and hex only; JSON copies it unescaped.
    return Form != ControlBytes::json && byte == 0x7f;
}

// The two-character escape of `byte` in `Form`, or empty when it has none.
template <ControlBytes Form>
constexpr std::string_view short_escape(unsigned char byte) {
    switch (byte) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\b':
            // Backspace and form feed are short only in JSON; the other forms leave them to
            // append_control.
            return Form == ControlBytes::json ? "\\b" : "";
        case '\f':
            return Form == ControlBytes::json ? "\\f" : "";
        default:
            return "";
    }
}

template <ControlBytes Form>
void append_control(std::string& out, unsigned char byte) {
    if constexpr (Form == ControlBytes::json) {
        out += "\\u00";
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xf];
    } else if constexpr (Form == ControlBytes::debug) {
        if (byte == 0) {
            out += "\\0";
            return;
        }
        out += "\\u{";
        if (byte >= 0x10) out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xf];
        out += '}';
    } else {
        out += "\\x";
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xf];
    }
}

// Copies runs of bytes that need no escape in one append: JSON documents are mostly such runs.
template <ControlBytes Form>
void append_quoted_as(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!needs_escape<Form>(byte)) continue;
        // Flushes the clean run before this byte, then restarts it just after, so an escaped byte
        // is never also copied raw.
        out.append(text.substr(run, i - run));
        run = i + 1;
        if (const std::string_view short_form = short_escape<Form>(byte); !short_form.empty()) {
            out += short_form;
        } else {
            append_control<Form>(out, byte);
        }
    }
    // The tail after the last escaped byte, or the whole text when none needed escaping.
    out.append(text.substr(run));
    out += '"';
}

}  // namespace

void append_quoted(std::string& out, std::string_view text, ControlBytes control) {
    switch (control) {
        case ControlBytes::json:
            append_quoted_as<ControlBytes::json>(out, text);
            return;
        case ControlBytes::debug:
            append_quoted_as<ControlBytes::debug>(out, text);
            return;
        case ControlBytes::hex:
            append_quoted_as<ControlBytes::hex>(out, text);
            return;
    }
}

}  // namespace mirn::escape
