/*
 * Writer methods append compact JSON to out_. Every value method calls separate() first and sets
 * need_comma_ afterwards. begin_object, begin_array and key leave need_comma_ clear, so neither a
 * first element nor the value after a colon gets a comma. end_object and end_array set it, so the
 * next sibling is separated.
 */
#include "json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "escape/quoted.hpp"
#include "json/text.hpp"

namespace mirn::json {

void append_quoted(std::string& out, std::string_view text) {
    escape::append_quoted(out, text, escape::ControlBytes::json);
}

void Writer::null() {
    separate();
    out_ += "null";
    need_comma_ = true;
}

void Writer::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    need_comma_ = true;
}

namespace {

template <class I>
void append_integer(std::string& out, I value) {
    // 24 characters hold any 64-bit integer: at most 20 digits plus a sign.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

}  // namespace

void Writer::unsigned_integer(std::uint64_t value) {
    separate();
    append_integer(out_, value);
    need_comma_ = true;
}

void Writer::signed_integer(std::int64_t value) {
    separate();
    append_integer(out_, value);
    need_comma_ = true;
}

void Writer::floating(double value) {
    // Non-finite values are written as null in both modes; refuse additionally marks the writer
    // failed.
    if (!std::isfinite(value)) {
        if (non_finite_ == NonFinite::refuse) failed_ = true;
        null();
        return;
    }
    separate();
    append_float(out_, value);
    need_comma_ = true;
}

void Writer::string(std::string_view text) {
    separate();
    append_quoted(out_, text);
    need_comma_ = true;
}

void Writer::begin_object() {
    separate();
    out_ += '{';
}

void Writer::key(std::string_view name) {
    separate();
    append_quoted(out_, name);
    out_ += ':';
}

void Writer::end_object() {
    out_ += '}';
    need_comma_ = true;
}

void Writer::begin_array() {
    separate();
    out_ += '[';
}

void Writer::end_array() {
    out_ += ']';
    need_comma_ = true;
}

}  // namespace mirn::json
