#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirn::json {

// What a writer does with a float that is not finite.
enum class NonFinite : std::uint8_t {
    write_null,  // the plain form: NaN and the infinities become null
    refuse,      // the writer fails; for texts that must stay distinct, such as keys
};

// Compact JSON writer: no whitespace, members in the order they are written. Text is escaped
// minimally: the quotation mark, the reverse solidus and U+0000 to U+001F; everything else,
// non-ASCII included, is copied as it is.
class Writer {
  public:
    explicit Writer(NonFinite non_finite = NonFinite::write_null) : non_finite_(non_finite) {}

    void null();
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    void floating(double value);
    void string(std::string_view text);

    void begin_object();
    void key(std::string_view name);
    void end_object();
    void begin_array();
    void end_array();

    // True once a non-finite float was refused.
    bool failed() const { return failed_; }
    const std::string& text() const& { return out_; }
    std::string text() && { return std::move(out_); }

  private:
    void separate() {
        if (need_comma_) out_ += ',';
        need_comma_ = false;
    }

    std::string out_;
    NonFinite non_finite_;
    bool need_comma_ = false;
    bool failed_ = false;
};

// Appends `text` as a JSON string, quotation marks included.
void append_quoted(std::string& out, std::string_view text);

}  // namespace mirn::json
