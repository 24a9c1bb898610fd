/*
 * Implements a strict pull parser over one JSON text held as a string_view, with a single cursor
 * pos_ that every read advances. Callers peek at the kind of the next value and then read a scalar
 * or walk a container with begin_object/next_key/expect_colon or begin_array/next_element. Every
 * error goes through fail_at, which keeps only the first error with its line and column. After
 * that, peek answers invalid, the step functions answer error and the reads fail. Strings without
 * escapes come back as views into the input, and escaped ones are decoded into scratch_. depth_
 * counts entered containers against max_depth, while skip_value walks nested values with its own
 * heap stack.
 */
#include "json/reader.hpp"

#include <fmt/core.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace mirn::json {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// These are exactly JSON's four whitespace bytes. Others, such as form feed, are left for peek to
// report as invalid.
bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns -1 for a byte that is not a hex digit, which scan_escape reports as an invalid escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encodes a code point as one to four UTF-8 bytes, chosen by its size. For example, U+00E9 is
// below 0x800, so it becomes 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9. Surrogate pairs
// decode to at most 0x10FFFF, which fits the four-byte form.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Whether a number that does not fit a double is too large (rather than too small). `text` is
// a well-formed JSON number.
bool overflows(std::string_view text) {
    // Finds the decimal exponent of the first significant digit and adds the written exponent. A
    // positive sum means the value is at least 10, so it overflowed. Otherwise it underflowed.
    // Trace: "1e309" gives 0 + 309 > 0 (too large), and "0.001e-400" gives -3 - 400 (too small).
    std::size_t i = text.starts_with('-') ? 1 : 0;
    std::int64_t leading = 0;  // decimal exponent of the first significant digit
    bool seen_significant = false;
    std::int64_t integer_digits = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        if (text[i] != '0' || seen_significant) {
            seen_significant = true;
            ++integer_digits;
        }
    }
    if (seen_significant) {
        leading = integer_digits - 1;
    } else {
        std::int64_t zeros = 0;
        if (i < text.size() && text[i] == '.') {
            for (++i; i < text.size() && text[i] == '0'; ++i) ++zeros;
        }
        leading = -zeros - 1;
    }
    const auto e = text.find_first_of("eE");
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t j = e + 1;
        const bool negative = text[j] == '-';
        if (text[j] == '-' || text[j] == '+') ++j;
        for (; j < text.size(); ++j) {
            // Clamping at one billion keeps the accumulation from overflowing int64 on absurdly
            // long exponents. A value that large already decides the sign of the sum.
            exponent = std::min<std::int64_t>(exponent * 10 + (text[j] - '0'), 1'000'000'000);
        }
        if (negative) exponent = -exponent;
    }
    return leading + exponent > 0;
}

}  // namespace

double Number::as_double() const {
    switch (form) {
        case Form::unsigned_integer:
            return static_cast<double>(unsigned_value);
        case Form::negative_integer:
            // "-0" is scanned as a negative integer with value 0, and this branch keeps its sign
            // when widened to a double.
            return negative_value == 0 ? -0.0 : static_cast<double>(negative_value);
        case Form::floating:
            return float_value;
    }
    return float_value;
}

std::string Number::describe() const {
    switch (form) {
        case Form::unsigned_integer:
            return found::integer(unsigned_value);
        case Form::negative_integer:
            return found::integer(negative_value);
        case Form::floating:
            return found::floating(float_value);
    }
    return found::floating(float_value);
}

Reader::Reader(std::string_view input, ReadOptions options) : input_(input), options_(options) {}

void Reader::skip_whitespace() {
    while (!at_end() && is_whitespace(current())) ++pos_;
}

// Moves the cursor past whitespace but never past the first byte of the value. The kind is guessed
// from that byte alone, so a 't' may still fail later in literal.
Kind Reader::peek() {
    if (failed()) return Kind::invalid;
    skip_whitespace();
    if (at_end()) return Kind::end;
    switch (current()) {
        case 'n':
            return Kind::null;
        case 't':
        case 'f':
            return Kind::boolean;
        case '"':
            return Kind::string;
        case '{':
            return Kind::object;
        case '[':
            return Kind::array;
        default:
            return current() == '-' || is_digit(current()) ? Kind::number : Kind::invalid;
    }
}

// Steps are recorded only once an error exists, so successful reads never build paths.
void Reader::add_error_step(std::string step) {
    if (failed()) error_steps_.push_back(std::move(step));
}

// Steps arrive innermost first and are joined in reverse, with a dot before each step except an
// index. Trace: {"paired","[2]","devices"} gives "devices", then "devices[2]", then
// "devices[2].paired".
std::string Reader::error_path() const {
    std::string path;
    for (auto step = error_steps_.rbegin(); step != error_steps_.rend(); ++step) {
        if (!path.empty() && step->front() != '[') path += '.';
        path += *step;
    }
    return path;
}

bool Reader::fail_at(std::size_t offset, std::string reason) {
    if (failed()) return false;
    // The position names the byte at `offset`, or the end of the input when offset is past it.
    const std::size_t consumed = std::min(offset, input_.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < consumed; ++i) {
        if (input_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = consumed - line_start;
    if (offset < input_.size()) ++column;
    Error error;
    error.message = fmt::format("{} at line {} column {}", reason, line, column);
    error.reason = std::move(reason);
    error.line = line;
    error.column = column;
    error_ = std::move(error);
    return false;
}

bool Reader::fail_syntax(std::string_view reason) { return fail_at(pos_, std::string(reason)); }

// Used when the bytes were well formed but the value is wrong, so the position lands on the
// value's final byte instead of the byte after it.
bool Reader::fail_value(std::string reason) {
    // The last consumed byte; offsets count from zero.
    return fail_at(pos_ == 0 ? 0 : pos_ - 1, std::move(reason));
}

// The first byte was already checked by peek and is skipped. Running out of input and a wrong
// letter get different reasons. Bytes after the literal are not checked here: the next separator
// check catches them.
bool Reader::literal(std::string_view rest) {
    ++pos_;
    for (const char expected : rest) {
        if (at_end()) return fail_syntax(syntax::kEofValue);
        if (current() != expected) return fail_syntax(syntax::kExpectedIdent);
        ++pos_;
    }
    return true;
}

bool Reader::read_null() {
    if (peek() != Kind::null) return fail_invalid_type(expected::kUnit);
    return literal("ull");
}

bool Reader::read_bool(bool& out) {
    if (peek() != Kind::boolean) return fail_invalid_type(expected::kBoolean);
    out = current() == 't';
    return literal(out ? "rue" : "alse");
}

bool Reader::read_number(Number& out) {
    if (peek() != Kind::number) return fail_invalid_type("a number");
    return scan_number(&out);
}

// Checks the JSON number grammar and, unless out is null (as in skip_value), converts the text.
// Integers without a fraction or exponent keep an exact 64-bit form when they fit. Anything else
// is parsed as a double.
bool Reader::scan_number(Number* out) {
    const std::size_t start = pos_;
    const bool negative = current() == '-';
    if (negative) ++pos_;
    if (at_end()) return fail_syntax(syntax::kEofValue);
    if (current() == '0') {
        ++pos_;
        // JSON forbids leading zeros, so "01" fails at the '1' while "0" and "0.5" pass.
        if (!at_end() && is_digit(current())) return fail_syntax(syntax::kInvalidNumber);
    } else if (is_digit(current())) {
        while (!at_end() && is_digit(current())) ++pos_;
    } else {
        return fail_syntax(syntax::kInvalidNumber);
    }
    const std::size_t integer_end = pos_;
    bool is_float = false;
    if (!at_end() && current() == '.') {
        ++pos_;
        if (at_end()) return fail_syntax(syntax::kEofValue);
        if (!is_digit(current())) return fail_syntax(syntax::kInvalidNumber);
        while (!at_end() && is_digit(current())) ++pos_;
        is_float = true;
    }
    if (!at_end() && (current() == 'e' || current() == 'E')) {
        ++pos_;
        if (!at_end() && (current() == '+' || current() == '-')) ++pos_;
        if (at_end()) return fail_syntax(syntax::kEofValue);
        if (!is_digit(current())) return fail_syntax(syntax::kInvalidNumber);
        while (!at_end() && is_digit(current())) ++pos_;
        is_float = true;
    }
    if (out == nullptr) return true;

    if (!is_float) {
        std::uint64_t magnitude = 0;
        bool fits = true;
        // magnitude*10+digit stays within uint64 exactly when magnitude <= (max-digit)/10. So
        // 18446744073709551615 fits, while ...616 stops the loop and falls through to the double
        // path.
        for (std::size_t i = start + (negative ? 1 : 0); i < integer_end; ++i) {
            const auto digit = static_cast<std::uint64_t>(input_[i] - '0');
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                fits = false;
                break;
            }
            magnitude = magnitude * 10 + digit;
        }
        // 2^63 is the magnitude of the int64 minimum. +2^63 does not fit int64, so that case is
        // set directly instead of negated. "-9223372036854775808" therefore stays exact, and
        // anything more negative becomes a double.
        constexpr auto kNegativeLimit = std::uint64_t{1} << 63;
        if (fits && !negative) {
            out->form = Number::Form::unsigned_integer;
            out->unsigned_value = magnitude;
            return true;
        }
        if (fits && magnitude <= kNegativeLimit) {
            out->form = Number::Form::negative_integer;
            out->negative_value = magnitude == kNegativeLimit
                                      ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(magnitude);
            return true;
        }
    }
    const std::string_view text = input_.substr(start, pos_ - start);
    double value = 0.0;
    // The grammar was already checked above, so range is the expected failure. Overflow is an
    // error, while underflow such as "1e-400" becomes a zero that keeps the sign.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        if (overflows(text)) return fail_value(std::string(syntax::kNumberOutOfRange));
        value = negative ? -0.0 : 0.0;
    } else if (ec != std::errc{} || ptr != text.data() + text.size()) {
        return fail_value(std::string(syntax::kInvalidNumber));
    }
    out->form = Number::Form::floating;
    out->float_value = value;
    return true;
}

// Validates one multi-byte sequence against the well-formed UTF-8 table. Lead bytes C0, C1 and F5
// and above are refused. The narrowed second-byte ranges refuse overlong forms (E0, F0),
// surrogates (ED) and code points above U+10FFFF (F4). A byte past the end reads as 0 and fails
// the range check.
bool Reader::scan_utf8_sequence() {
    const auto byte = [&](std::size_t i) -> unsigned {
        return pos_ + i < input_.size() ? static_cast<unsigned char>(input_[pos_ + i]) : 0u;
    };
    const unsigned lead = byte(0);
    unsigned low = 0x80;
    unsigned high = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return fail_syntax(syntax::kInvalidUtf8);
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned b = byte(i);
        const unsigned min = i == 1 ? low : 0x80;
        const unsigned max = i == 1 ? high : 0xBF;
        if (b < min || b > max) return fail_syntax(syntax::kInvalidUtf8);
    }
    pos_ += length;
    return true;
}

bool Reader::scan_escape(bool decode) {
    ++pos_;  // the backslash
    if (at_end()) return fail_syntax(syntax::kEofString);
    const char c = current();
    char simple = 0;
    switch (c) {
        case '"':
            simple = '"';
            break;
        case '\\':
            simple = '\\';
            break;
        case '/':
            simple = '/';
            break;
        case 'b':
            simple = '\b';
            break;
        case 'f':
            simple = '\f';
            break;
        case 'n':
            simple = '\n';
            break;
        case 'r':
            simple = '\r';
            break;
        case 't':
            simple = '\t';
            break;
        case 'u':
            break;
        default:
            return fail_syntax(syntax::kInvalidEscape);
    }
    ++pos_;
    if (simple != 0) {
        if (decode) scratch_ += simple;
        return true;
    }
    const auto hex4 = [&](std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return fail_syntax(syntax::kEofString);
            const int digit = hex_value(current());
            if (digit < 0) return fail_syntax(syntax::kInvalidEscape);
            value = value * 16 + static_cast<std::uint32_t>(digit);
            ++pos_;
        }
        return true;
    };
    std::uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_value(std::string(syntax::kInvalidCodePoint));
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (input_.substr(pos_, 2) != "\\u") {
            return fail_value(std::string(syntax::kInvalidCodePoint));
        }
        pos_ += 2;
        std::uint32_t low = 0;
        if (!hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) {
            return fail_value(std::string(syntax::kInvalidCodePoint));
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (decode) append_utf8(scratch_, cp);
    return true;
}

// Works in two phases. Until the first backslash, only bytes are checked, so an unescaped string
// returns as a view into the input. From the first backslash on, the text is rebuilt in scratch_,
// so that view is valid only until the next decoding string read. With decode false, out is an
// empty view. Raw control bytes below 0x20 are refused, and bytes of 0x80 and above are checked as
// UTF-8 only when check_utf8 is set.
bool Reader::scan_string(std::string_view& out, bool decode) {
    ++pos_;  // the opening quotation mark
    const std::size_t start = pos_;
    // Fast path: no escapes, the string is a view into the input.
    while (true) {
        if (at_end()) return fail_syntax(syntax::kEofString);
        const auto c = static_cast<unsigned char>(current());
        if (c == '"') {
            out = input_.substr(start, pos_ - start);
            ++pos_;
            return true;
        }
        if (c == '\\') break;
        if (c < 0x20) return fail_syntax(syntax::kControlCharacter);
        if (c >= 0x80 && options_.check_utf8) {
            if (!scan_utf8_sequence()) return false;
        } else {
            ++pos_;
        }
    }
    // The escape means the input can no longer be viewed as is, so the bytes scanned so far are
    // copied first.
    if (decode) scratch_.assign(input_.substr(start, pos_ - start));
    while (true) {
        if (at_end()) return fail_syntax(syntax::kEofString);
        const auto c = static_cast<unsigned char>(current());
        if (c == '"') {
            ++pos_;
            out = decode ? std::string_view(scratch_) : std::string_view();
            return true;
        }
        if (c == '\\') {
            if (!scan_escape(decode)) return false;
            continue;
        }
        if (c < 0x20) return fail_syntax(syntax::kControlCharacter);
        const std::size_t from = pos_;
        if (c >= 0x80 && options_.check_utf8) {
            if (!scan_utf8_sequence()) return false;
        } else {
            ++pos_;
        }
        if (decode) scratch_.append(input_.substr(from, pos_ - from));
    }
}

bool Reader::read_string_view(std::string_view& out) {
    if (peek() != Kind::string) return fail_invalid_type(expected::kString);
    return scan_string(out, true);
}

bool Reader::read_string(std::string& out) {
    std::string_view view;
    if (!read_string_view(view)) return false;
    out.assign(view);
    return true;
}

// Every successful enter must be matched by leave, which next_key, next_element and the
// end_*_exact calls perform at the closing bracket.
bool Reader::enter() {
    if (depth_ >= options_.max_depth) return fail_syntax(syntax::kRecursionLimit);
    ++depth_;
    return true;
}

bool Reader::begin_object() {
    // The budget is checked before '{' is consumed, so a depth error points at the bracket itself.
    if (peek() != Kind::object) return fail_invalid_type(expected::kMap);
    if (!enter()) return false;
    ++pos_;
    return true;
}

bool Reader::begin_array() {
    if (peek() != Kind::array) return fail_invalid_type(expected::kSequence);
    if (!enter()) return false;
    ++pos_;
    return true;
}

// The first call accepts '}' or a key. Later calls need ',' or '}', and ",}" is reported as a
// trailing comma. On item, the cursor rests on the key's opening quote and nothing of the key is
// consumed.
Reader::Step Reader::object_step(bool first) {
    if (failed()) return Step::error;
    skip_whitespace();
    // The comma operator records the error and then yields Step::error.
    if (at_end()) return fail_syntax(syntax::kEofObject), Step::error;
    if (!first) {
        if (current() == '}') {
            ++pos_;
            return Step::end;
        }
        if (current() != ',') return fail_syntax(syntax::kExpectedCommaOrBrace), Step::error;
        ++pos_;
        skip_whitespace();
        if (at_end()) return fail_syntax(syntax::kEofObject), Step::error;
        if (current() == '}') return fail_syntax(syntax::kTrailingComma), Step::error;
    } else if (current() == '}') {
        ++pos_;
        return Step::end;
    }
    if (current() != '"') return fail_syntax(syntax::kKeyMustBeString), Step::error;
    return Step::item;
}

// ']' ends the array whether or not it is the first step. After a comma, ']' is a trailing comma.
// End of input is left for the following value read to report.
Reader::Step Reader::array_step(bool first) {
    if (failed()) return Step::error;
    skip_whitespace();
    if (at_end()) return fail_syntax(syntax::kEofList), Step::error;
    if (current() == ']') {
        ++pos_;
        return Step::end;
    }
    if (first) return Step::item;
    if (current() != ',') return fail_syntax(syntax::kExpectedCommaOrBracket), Step::error;
    ++pos_;
    skip_whitespace();
    if (!at_end() && current() == ']') return fail_syntax(syntax::kTrailingComma), Step::error;
    return Step::item;
}

// The key may point into scratch_, so reading a string value after it overwrites the key. It must
// be used or copied before then.
Reader::Step Reader::next_key(bool first, std::string_view& key) {
    const Step step = object_step(first);
    if (step == Step::end) leave();
    if (step != Step::item) return step;
    return scan_string(key, true) ? Step::item : Step::error;
}

bool Reader::expect_colon() {
    if (failed()) return false;
    skip_whitespace();
    if (at_end()) return fail_syntax(syntax::kEofObject);
    if (current() != ':') return fail_syntax(syntax::kExpectedColon);
    ++pos_;
    return true;
}

// For objects with a fixed set of members: after the last member, a ',' or anything else is
// reported as trailing characters.
bool Reader::end_object_exact() {
    if (failed()) return false;
    skip_whitespace();
    if (at_end()) return fail_syntax(syntax::kEofObject);
    if (current() != '}') return fail_syntax(syntax::kTrailingCharacters);
    ++pos_;
    leave();
    return true;
}

Reader::Step Reader::next_element(bool first) {
    const Step step = array_step(first);
    if (step == Step::end) leave();
    return step;
}

// For arrays of fixed length: "[1,]" is reported as a trailing comma, while a further element as
// in "[1,2]" is reported as trailing characters.
bool Reader::end_array_exact() {
    if (failed()) return false;
    skip_whitespace();
    if (at_end()) return fail_syntax(syntax::kEofList);
    if (current() == ']') {
        ++pos_;
        leave();
        return true;
    }
    if (current() != ',') return fail_syntax(syntax::kExpectedCommaOrBracket);
    ++pos_;
    skip_whitespace();
    if (!at_end() && current() == ']') return fail_syntax(syntax::kTrailingComma);
    return fail_syntax(syntax::kTrailingCharacters);
}

// Scalar scans here ignore their results, because a failure is seen by the failed() checks below.
// Containers consume their opening byte without enter, so depth is not counted. An empty {} or []
// takes the break path and is treated as one complete value.
bool Reader::skip_value() {
    // Open containers of the value being skipped, innermost last; kept on the heap so that any
    // depth is safe.
    std::string open;
    std::string_view ignored;
    while (true) {
        switch (peek()) {
            case Kind::end:
                return fail_syntax(syntax::kEofValue);
            case Kind::invalid:
                return fail_syntax(syntax::kExpectedValue);
            case Kind::null:
                literal("ull");
                break;
            case Kind::boolean:
                literal(current() == 't' ? "rue" : "alse");
                break;
            case Kind::number:
                scan_number(nullptr);
                break;
            case Kind::string:
                scan_string(ignored, false);
                break;
            case Kind::object: {
                ++pos_;
                const Step step = object_step(true);
                if (step == Step::item) {
                    open += '{';
                    if (scan_string(ignored, false) && expect_colon()) continue;
                }
                break;
            }
            case Kind::array: {
                ++pos_;
                if (array_step(true) == Step::item) {
                    open += '[';
                    continue;
                }
                break;
            }
        }
        // After a complete value: close finished containers, stop at the next member or element.
        bool next_value = false;
        // Pops every container that closes here and stops at the next element, or after the next
        // key and colon. Trace for "[[1],2]": after 1, ']' pops to "[", then ',' resumes with 2.
        // After 2, ']' empties the stack and the skip succeeds.
        while (!failed() && !next_value) {
            if (open.empty()) return true;
            const Step step = open.back() == '{' ? object_step(false) : array_step(false);
            if (step == Step::end) {
                open.pop_back();
            } else if (step == Step::item) {
                next_value = open.back() == '[' || (scan_string(ignored, false) && expect_colon());
            }
        }
        if (failed()) return false;
    }
}

// Must come after the top-level value, so that a second value or stray byte such as "1 2" fails
// instead of being ignored.
bool Reader::finish() {
    if (failed()) return false;
    skip_whitespace();
    if (!at_end()) return fail_syntax(syntax::kTrailingCharacters);
    return true;
}

// Consumes the offending scalar so that fail_value points at its last byte. For example, expecting
// a string at 12 reports the '2'. A container consumes only its opening bracket. If the scalar
// itself is malformed, as in "tru", that syntax error is reported instead.
bool Reader::fail_invalid_type(std::string_view expected) {
    std::string what;
    switch (peek()) {
        case Kind::end:
            return fail_syntax(syntax::kEofValue);
        case Kind::invalid:
            return fail_syntax(syntax::kExpectedValue);
        case Kind::null:
            if (!literal("ull")) return false;
            what = std::string(found::kNull);
            break;
        case Kind::boolean: {
            const bool value = current() == 't';
            if (!literal(value ? "rue" : "alse")) return false;
            what = found::boolean(value);
            break;
        }
        case Kind::number: {
            Number number;
            if (!scan_number(&number)) return false;
            what = number.describe();
            break;
        }
        case Kind::string: {
            std::string_view text;
            if (!scan_string(text, true)) return false;
            what = found::string(text);
            break;
        }
        case Kind::object:
            ++pos_;
            what = std::string(found::kMap);
            break;
        case Kind::array:
            ++pos_;
            what = std::string(found::kSequence);
            break;
    }
    return fail_value(message::invalid_type(what, expected));
}

}  // namespace mirn::json
