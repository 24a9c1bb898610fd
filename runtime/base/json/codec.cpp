#include "json/codec.hpp"

#include <cmath>

namespace mirn::json {

namespace detail {

bool read_integer(Reader& r, std::int64_t min, std::uint64_t max, std::string_view name,
                  Number& out) {
    if (r.peek() != Kind::number) return r.fail_invalid_type(name);
    if (!r.read_number(out)) return false;
    switch (out.form) {
        case Number::Form::floating:
            return r.fail_value(message::invalid_type(out.describe(), name));
        case Number::Form::unsigned_integer:
            if (out.unsigned_value > max) {
                return r.fail_value(message::invalid_value(out.describe(), name));
            }
            return true;
        case Number::Form::negative_integer:
            if (out.negative_value == 0) {  // "-0"
                out.form = Number::Form::unsigned_integer;
                out.unsigned_value = 0;
                return true;
            }
            if (out.negative_value < min) {
                return r.fail_value(message::invalid_value(out.describe(), name));
            }
            return true;
    }
    return false;
}

}  // namespace detail

bool Codec<double>::read(Reader& r, double& out) {
    if (r.peek() != Kind::number) return r.fail_invalid_type(expecting());
    Number n;
    if (!r.read_number(n)) return false;
    out = n.as_double();
    return true;
}

bool Codec<float>::read(Reader& r, float& out) {
    if (r.peek() != Kind::number) return r.fail_invalid_type(expecting());
    Number n;
    if (!r.read_number(n)) return false;
    const double value = n.as_double();
    if (std::abs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return r.fail_value(message::invalid_value(n.describe(), expecting()));
    }
    out = static_cast<float>(value);
    return true;
}

}  // namespace mirn::json
