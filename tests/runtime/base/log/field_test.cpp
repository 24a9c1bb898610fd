/*
 * Checks at compile time which value types a log Field accepts. Secret strings and buffers are
 * refused, by value and by either kind of reference, and so are char and char32_t. At run time it
 * checks that each accepted value is turned into plain text with redacted left false, and that
 * Field::secret keeps only the name and sets redacted.
 */
#include "log/field.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "secret/secret_buffer.hpp"
#include "secret/secret_string.hpp"

namespace mirn::log {
namespace {

using secret::SecretBuffer;
using secret::SecretString;

// Each assert breaks the build if Field gains a constructor taking this type, so a secret value
// cannot reach a field through ordinary construction.
static_assert(!std::is_constructible_v<Field, const char*, SecretString>);
static_assert(!std::is_constructible_v<Field, const char*, const SecretString&>);
static_assert(!std::is_constructible_v<Field, const char*, SecretString&>);
static_assert(!std::is_constructible_v<Field, const char*, SecretBuffer>);
static_assert(!std::is_constructible_v<Field, const char*, const SecretBuffer&>);
// Single characters are refused outright, while std::uint8_t still reads as a number, as the "255"
// case below shows.
static_assert(!std::is_constructible_v<Field, const char*, char>);
// The positive check proves the refusals above are about the value type, not the name type.
static_assert(std::is_constructible_v<Field, std::string_view, std::string>);
static_assert(!std::is_constructible_v<Field, const char*, char32_t>);

TEST(Field, WritesValuesInTheirPlainForm) {
    const std::string owned = "owned text";
    const char* null_text = nullptr;
    struct Case {
        const char* name;
        Field field;
        std::string_view expected;
    };
    // A string literal must stay text, not take the pointer-to-bool conversion, and a null const
    // char* gives an empty value. Whole doubles print without a fraction, as "1", and 0.1f prints
    // "0.1" rather than the longer digits of its widened double.
    const Case cases[] = {
        {"string", Field{field::kError, owned}, "owned text"},
        {"literal is text, not bool", Field{field::kOp, "connect"}, "connect"},
        {"null text", Field{field::kOp, null_text}, ""},
        {"negative int", Field{"n", -42}, "-42"},
        {"largest unsigned", Field{"n", std::numeric_limits<std::uint64_t>::max()},
         "18446744073709551615"},
        {"smallest long long", Field{"n", std::numeric_limits<long long>::min()},
         "-9223372036854775808"},
        {"size_t", Field{"n", std::size_t{7}}, "7"},
        {"uint8_t is a number", Field{"tag", std::uint8_t{255}}, "255"},
        {"true", Field{"b", true}, "true"},
        {"false", Field{"b", false}, "false"},
        {"double shortest", Field{field::kRequested, 0.1}, "0.1"},
        {"float shortest", Field{field::kRequested, 0.1f}, "0.1"},
        {"whole double", Field{field::kRequested, 1.0}, "1"},
        {"large double", Field{field::kRequested, 1e21}, "1e+21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.field.value, c.expected);
        // Ordinary values never set redacted; only the secret path below does.
        EXPECT_FALSE(c.field.redacted);
    }
}

TEST(Field, SecretFieldCarriesOnlyItsName) {
    // The name is kept so the line can still show that a secret was present.
    const Field f = Field::secret("password");
    EXPECT_EQ(f.name, "password");
    EXPECT_TRUE(f.value.empty());
    EXPECT_TRUE(f.redacted);
}

}  // namespace
}  // namespace mirn::log
