#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "log/field.hpp"

namespace mirn::log::detail {

// One event as one line: `<target>: message="..." name="value" ...`. Values are quoted with
// `"` and `\` escaped and every control byte written as an escape (\n, \r, \t, \xNN), so no value
// can end the line or forge another event. Names keep only [A-Za-z0-9_.-]; anything else becomes
// `_`. Redacted fields are written as `name=<redacted>`, unquoted, so they cannot be mistaken for
// a value that happens to read "<redacted>".
std::string format_line(std::string_view target, std::string_view message,
                        std::initializer_list<Field> fields);

std::string quoted(std::string_view value);

}  // namespace mirn::log::detail
