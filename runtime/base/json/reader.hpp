#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"

namespace mirn::json {

struct ReadOptions {
    // Refuse strings whose bytes are not well-formed UTF-8 (input that arrives as bytes).
    bool check_utf8 = false;
    // Containers that a read may enter at once; skipped values do not count.
    std::size_t max_depth = 128;
};

// What the next value starts with.
enum class Kind : std::uint8_t { end, null, boolean, number, string, object, array, invalid };

// A JSON number as written: an integer that fits 64 bits keeps its exact value; anything with a
// fraction or exponent, and integers beyond 64 bits, are doubles.
struct Number {
    enum class Form : std::uint8_t { unsigned_integer, negative_integer, floating };
    Form form = Form::unsigned_integer;
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;
    double float_value = 0.0;

    double as_double() const;
    std::string describe() const;  // integer `5`, floating point `2.5`
};

// Strict pull reader over one JSON document. The first error sticks: every call after it
// returns false and `error()` keeps the first message. Syntax errors point at the offending
// byte; errors about a value point at the last byte of that value.
class Reader {
  public:
    explicit Reader(std::string_view input, ReadOptions options = {});

    bool failed() const { return error_.has_value(); }
    const Error& error() const { return *error_; }
    Error take_error() { return std::move(*error_); }

    // Where the first error lies. Once a read failed, each record member and sequence position
    // that the failure travels out of adds its step, innermost first ("paired", "[2]").
    void add_error_step(std::string step);
    // The steps from the document down, such as "devices[2].paired"; empty for the document.
    std::string error_path() const;

    // Skips whitespace and tells what the next value starts with, consuming nothing.
    Kind peek();

    bool read_null();
    bool read_bool(bool& out);
    bool read_number(Number& out);
    bool read_string(std::string& out);
    // A view into the input when the string has no escapes, else into a scratch buffer that the
    // next string read overwrites.
    bool read_string_view(std::string_view& out);

    enum class Step : std::uint8_t { item, end, error };

    // Objects: begin_object consumes '{' and takes one level of the budget. next_key reads the
    // separator and the next key; at the closing brace it answers `end` and gives the level back.
    // After a key, call expect_colon and then read or skip the value.
    bool begin_object();
    Step next_key(bool first, std::string_view& key);
    bool expect_colon();
    // The closing brace of an object that may hold no further member.
    bool end_object_exact();

    // Arrays: as for objects; `item` means a value follows.
    bool begin_array();
    Step next_element(bool first);
    // The closing bracket of an array that may hold no further element.
    bool end_array_exact();

    // Skips one well-formed value of any depth without recursion and without the budget.
    bool skip_value();

    // Only whitespace may follow the document.
    bool finish();

    // Errors. `fail_syntax` points at the next byte (or the end); `fail_value` at the last
    // consumed byte.
    bool fail_syntax(std::string_view reason);
    bool fail_value(std::string reason);
    // Consumes the value at the cursor and fails with the invalid-type message naming it.
    bool fail_invalid_type(std::string_view expected);

    std::size_t offset() const { return pos_; }

  private:
    bool at_end() const { return pos_ >= input_.size(); }
    char current() const { return input_[pos_]; }
    void skip_whitespace();
    bool enter();
    void leave() { --depth_; }
    bool literal(std::string_view rest);
    bool scan_string(std::string_view& out, bool decode);
    bool scan_escape(bool decode);
    bool scan_utf8_sequence();
    bool scan_number(Number* out);
    Step object_step(bool first);
    Step array_step(bool first);
    bool fail_at(std::size_t offset, std::string reason);

    std::string_view input_;
    ReadOptions options_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    std::string scratch_;
    std::optional<Error> error_;
    std::vector<std::string> error_steps_;
};

}  // namespace mirn::json
