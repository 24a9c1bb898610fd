#pragma once

#include <string>
#include <string_view>

namespace mirn::escape {

// How a control byte without a short escape of its own is written.
enum class ControlBytes {
    debug,  // \0 for NUL, \u{1b} for the others: the debug text of values and error messages
    hex,    // \x00, \x1b: the log lines, where every control byte reads the same way
};

// Appends `text` in double quotes with `"` and `\` escaped, \n \r \t written short and every
// other control byte (below 0x20, and 0x7f) written as `control` says; everything else as it is,
// so the quoted text never spans lines.
void append_quoted(std::string& out, std::string_view text, ControlBytes control);

}  // namespace mirn::escape
