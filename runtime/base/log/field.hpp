#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace mirn::secret {
class SecretString;
class SecretBuffer;
}  // namespace mirn::secret

namespace mirn::log {

// The field names the system uses on its warning events.
namespace field {
inline constexpr std::string_view kMessage = "message";
inline constexpr std::string_view kError = "error";
inline constexpr std::string_view kOp = "op";
inline constexpr std::string_view kStream = "stream";
inline constexpr std::string_view kDevice = "device";
inline constexpr std::string_view kProfile = "profile";
inline constexpr std::string_view kSubject = "subject";
inline constexpr std::string_view kRequested = "requested";
inline constexpr std::string_view kAction = "action";
}  // namespace field

// Written in place of the value of a redacted field.
inline constexpr std::string_view kRedactedValue = "<redacted>";

// One named value on a warning event: `Field{field::kError, text}`, `Field{"count", 3}`.
//
// A secret type cannot become a field: those constructors are deleted. A field that names a
// secret without holding it is made with `Field::secret(name)`; it is written as
// `name=<redacted>`, and the value of any field whose `redacted` flag is set is never written
// nor recorded.
struct Field {
    // Plain char and the wide character types are text, not numbers: rejected rather than guessed.
    // signed char and unsigned char (std::int8_t, std::uint8_t) are written as numbers.
    template <class T>
    static constexpr bool is_character_v =
        std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
        std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

    Field(std::string_view name, std::string_view value);
    Field(std::string_view name, const char* value);

    template <std::same_as<bool> T>
    Field(std::string_view name, T value) : Field(name, value ? "true" : "false") {}

    template <std::signed_integral T>
    requires(!is_character_v<T>) Field(std::string_view name, T value)
        : Field(name, number_text(static_cast<std::int64_t>(value))) {}

    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !is_character_v<T>) Field(std::string_view name, T value)
        : Field(name, number_text(static_cast<std::uint64_t>(value))) {}

    template <std::floating_point T>
    Field(std::string_view name, T value) : Field(name, number_text(narrowest_float(value))) {}

    Field(std::string_view name, const secret::SecretString& value) = delete;
    Field(std::string_view name, const secret::SecretBuffer& value) = delete;

    // A field that says a secret was involved without carrying it.
    static Field secret(std::string_view name);

    std::string name;
    std::string value;
    bool redacted = false;

  private:
    // std::to_chars forms; the shortest round-trip form for floating point.
    static std::string number_text(std::int64_t number);
    static std::string number_text(std::uint64_t number);
    static std::string number_text(float number);
    static std::string number_text(double number);

    // Keeps a float a float, so 0.1f is written "0.1"; wider types go through double.
    template <std::floating_point T>
    static auto narrowest_float(T value) {
        if constexpr (std::same_as<T, float>) {
            return value;
        } else {
            return static_cast<double>(value);
        }
    }
};

}  // namespace mirn::log
