#pragma once

#include <string>
#include <string_view>

namespace mirn::json {

// Appends the shortest decimal text that reads back to `value`. A finite value always carries a
// fraction or an exponent ("1.0", "1e+20"), so a float never reads as an integer. Non-finite
// values are appended as "NaN", "inf" or "-inf"; JSON writers handle them before calling this.
void append_float(std::string& out, double value);

std::string float_text(double value);

// Appends `text` in double quotes with debug escapes: \" \\ \n \r \t \0 and \u{..} for the
// other control characters; everything else as it is.
void append_debug_quoted(std::string& out, std::string_view text);

}  // namespace mirn::json
