/*
 * Holds the out-of-line parts of Field: the two text constructors, the number-to-text forms that
 * the header's templated number constructors all funnel into, and the factory for a redacted field
 * that stores no value.
 */
#include "log/field.hpp"

#include <array>
#include <charconv>

namespace mirn::log {
namespace {

template <class Number>
std::string to_text(Number number) {
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    // A conversion error gives "?" as the value rather than an exception or a partial number.
    if (ec != std::errc()) return "?";
    return std::string(buffer.data(), end);
}

}  // namespace

Field::Field(std::string_view name, std::string_view value) : name(name), value(value) {}

// A null pointer becomes an empty value instead of being read.
Field::Field(std::string_view name, const char* value)
    : Field(name, value != nullptr ? std::string_view(value) : std::string_view()) {}

std::string Field::number_text(std::int64_t number) { return to_text(number); }
std::string Field::number_text(std::uint64_t number) { return to_text(number); }
std::string Field::number_text(float number) { return to_text(number); }
std::string Field::number_text(double number) { return to_text(number); }

Field Field::secret(std::string_view name) {
    // The value is left empty, so nothing but the name is ever stored for a secret.
    Field field(name, std::string_view());
    field.redacted = true;
    return field;
}

}  // namespace mirn::log
