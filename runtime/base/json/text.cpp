/*
 * Formats doubles as text, keeping a visible fraction or exponent, and wraps the shared quoting
 * routine for debug escapes.
 */
#include "json/text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "escape/quoted.hpp"

namespace mirn::json {

void append_float(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const std::string_view text(buffer.data(),
                                static_cast<std::size_t>(result.ptr - buffer.data()));
    out += text;
    // to_chars gives the shortest round-trip form, so 3.0 prints as "3" and becomes "3.0". "1e+20"
    // already has an exponent and is left as it is.
    if (text.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

std::string float_text(double value) {
    std::string out;
    append_float(out, value);
    return out;
}

void append_debug_quoted(std::string& out, std::string_view text) {
    escape::append_quoted(out, text, escape::ControlBytes::debug);
}

}  // namespace mirn::json
