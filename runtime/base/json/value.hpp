#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/codec.hpp"

namespace mirn::json {

// A JSON document as a tree. Objects keep their members in document order. Integers that fit
// 64 bits stay exact (non-negative ones as unsigned); other numbers are doubles.
class Value {
  public:
    using Array = std::vector<Value>;
    using Object = std::vector<std::pair<std::string, Value>>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : data_(value) {}
    Value(int value) : Value(static_cast<std::int64_t>(value)) {}
    Value(std::int64_t value);
    Value(std::uint64_t value) : data_(value) {}
    Value(double value) : data_(value) {}
    Value(std::string value) : data_(std::move(value)) {}
    Value(std::string_view value) : data_(std::string(value)) {}
    Value(const char* value) : data_(std::string(value)) {}
    Value(Array value) : data_(std::move(value)) {}
    Value(Object value) : data_(std::move(value)) {}

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
    const bool* as_bool() const { return std::get_if<bool>(&data_); }
    const std::int64_t* as_negative() const { return std::get_if<std::int64_t>(&data_); }
    const std::uint64_t* as_unsigned() const { return std::get_if<std::uint64_t>(&data_); }
    const double* as_double() const { return std::get_if<double>(&data_); }
    const std::string* as_string() const { return std::get_if<std::string>(&data_); }
    const Array* as_array() const { return std::get_if<Array>(&data_); }
    const Object* as_object() const { return std::get_if<Object>(&data_); }

    // The member named `key` of an object; null when there is none or this is no object.
    const Value* find(std::string_view key) const;

    friend bool operator==(const Value&, const Value&) = default;

  private:
    friend struct Codec<Value>;
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array,
                 Object>
        data_;
};

// Any JSON value. Containers use the nesting budget; a repeated key in an object is refused.
template <>
struct Codec<Value> {
    static std::string expecting() { return "any valid JSON value"; }
    static bool read(Reader& r, Value& out);
    static void write(Writer& w, const Value& value);
};

}  // namespace mirn::json
