/*
 * Checks what write produces for strings, floats, integers, optionals and maps, and that read
 * turns each output back into the same value. It also checks that write_strict refuses numbers
 * that are not finite where write emits null, and that read enforces the range of each integer
 * type, with exact error messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "json/json.hpp"
#include "json/text.hpp"

namespace mirn::json {
namespace {

TEST(Writer, EscapesOnlyWhatJsonRequires) {
    // Only the quote, the backslash and control bytes below 0x20 are escaped. DEL, the slash and
    // multibyte UTF-8 pass through. The control-character case builds its string with an explicit
    // length of 3, because the leading NUL would otherwise end the literal. Every case is also
    // read back.
    const struct {
        const char* name;
        std::string text;
        std::string json;
    } cases[] = {
        {"quote and backslash", "say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"other control characters", std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"delete and slash stay", "\x7f/", "\"\x7f/\""},
        {"non-ASCII stays UTF-8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(write(c.text), c.json) << c.name;
        const auto back = read<std::string>(c.json);
        ASSERT_TRUE(back.has_value()) << c.name << ": " << back.error().message;
        EXPECT_EQ(*back, c.text) << c.name;
    }
}

// Digits are the shortest that read back to the same double. Whole values keep ".0" unless
// exponent form is chosen: 123456.0 gives "123456.0" but 100000.0 gives "1e+05". Exponents have at
// least two digits, as in 1e-07.
TEST(Writer, FloatsAreShortestAndNeverLookLikeIntegers) {
    const struct {
        double value;
        std::string json;
    } cases[] = {
        {0.5, "0.5"},
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {100000.0, "1e+05"},
        {123456.0, "123456.0"},
        {1e20, "1e+20"},
        {1e-7, "1e-07"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(write(c.value), c.json);
        const auto back = read<double>(c.json);
        ASSERT_TRUE(back.has_value()) << c.json;
        EXPECT_EQ(*back, c.value) << c.json;
        // -0.0 == 0.0 holds, so only signbit shows whether the "-0.0" text kept its sign.
        EXPECT_EQ(std::signbit(*back), std::signbit(c.value)) << c.json;
    }
}

// write turns NaN and both infinities into null. write_strict instead returns an error, and one
// bad element is enough to fail a whole vector.
TEST(Writer, NonFiniteFloatsAreNullOrRefused) {
    for (const double value :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(write(value), "null");
        const auto strict = write_strict(value);
        ASSERT_FALSE(strict.has_value());
        EXPECT_EQ(strict.error().message, "a number that is not finite cannot be written");
    }
    EXPECT_EQ(write_strict(std::vector<double>{1.5, 2.0}).value_or(""), "[1.5,2.0]");
    EXPECT_FALSE(write_strict(std::vector<double>{1.5, NAN}).has_value());
}

TEST(Writer, IntegersAtTheirLimits) {
    EXPECT_EQ(write(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(write(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(write(std::uint32_t{4294967295}), "4294967295");
    // An empty optional is written as null.
    EXPECT_EQ(write(std::optional<std::uint32_t>{}), "null");
}

// std::map iterates its keys in sorted order, so output is sorted whatever the insertion order.
// Read accepts any order but refuses a repeated key, here at column 11, the closing quote of the
// second "a".
TEST(Writer, MapsAreWrittenSortedAndReadBack) {
    const std::map<std::string, std::vector<bool>> map{{"b", {true}}, {"a", {}}};
    EXPECT_EQ(write(map), R"({"a":[],"b":[true]})");
    using Map = std::map<std::string, std::vector<bool>>;
    EXPECT_EQ(read<Map>(R"({"b":[true],"a":[]})"), map);
    EXPECT_EQ(read<Map>(R"({"a":[],"a":[]})").error().message,
              "duplicate field `a` at line 1 column 11");
}

// "-0" fits an unsigned type, and "1.0" is refused by both integer kinds even though its value is
// whole.
TEST(Writer, IntegerKindsCheckTheirWidth) {
    const struct {
        const char* input;
        bool u32_reads;
        bool i64_reads;
    } cases[] = {
        {"0", true, true},
        {"-0", true, true},
        {"4294967295", true, true},
        {"4294967296", false, true},
        {"-1", false, true},
        {"9223372036854775807", false, true},
        {"-9223372036854775808", false, true},
        {"-9223372036854775809", false, false},
        {"1.0", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read<std::uint32_t>(c.input).has_value(), c.u32_reads) << c.input;
        EXPECT_EQ(read<std::int64_t>(c.input).has_value(), c.i64_reads) << c.input;
    }
    // A value below the i64 range is reported as floating point, printed as the nearest double
    // -9223372036854775808.0, at column 20, its last digit.
    EXPECT_EQ(read<std::int64_t>("-9223372036854775809").error().message,
              "invalid type: floating point `-9223372036854775808.0`, expected i64 at line 1 "
              "column 20");
}

}  // namespace
}  // namespace mirn::json
