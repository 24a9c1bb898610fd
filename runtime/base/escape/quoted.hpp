#pragma once

#include <string>
#include <string_view>

namespace mirn::escape {

// The written forms of a quoted text. Every form escapes `"` and `\`, writes \n \r \t short and
// copies everything else, non-ASCII included, as it is, so the quoted text never spans lines;
// they differ in which other bytes count as control bytes and how those are written.
enum class ControlBytes {
    json,   // a JSON string: \b and \f short too, the rest below 0x20 as \u0000; 0x7f as it is
    debug,  // \0 for NUL, \u{1b} for the others and 0x7f: the debug text of values and errors
    hex,    // \x00, \x1b, \x7f: the log lines, where every control byte reads the same way
};

// Appends `text` in double quotes, escaped in the form `control` names.
void append_quoted(std::string& out, std::string_view text, ControlBytes control);

}  // namespace mirn::escape
