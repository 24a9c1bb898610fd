/*
 * Tests the JSON reader: error messages that give a reason and a 1-based line and column,
 * plain-word summaries from in_words, string decoding, the UTF-8 check that only read_bytes makes,
 * the 128-container depth limit, the Value tree's member order and exact 64-bit integers, and
 * hostile inputs built by the robustness support. A failed read gives an error whose message is
 * its reason followed by " at line L column C".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.hpp"
#include "support/hostile_json.hpp"

namespace mirn::json {
namespace {

// Shared by the syntax table and the hostile table; an empty error means the read must succeed.
struct Case {
    const char* name;
    std::string input;
    std::string error;  // empty: the input reads
};

TEST(Reader, SyntaxErrorsNameTheirPlace) {
    const Case cases[] = {
        {"empty", "", "EOF while parsing a value at line 1 column 0"},
        {"blank", "  \n ", "EOF while parsing a value at line 2 column 1"},
        {"bad start", "@", "expected value at line 1 column 1"},
        {"bad literal", "nul1", "expected ident at line 1 column 4"},
        {"short literal", "tru", "EOF while parsing a value at line 1 column 3"},
        {"open object", "{", "EOF while parsing an object at line 1 column 1"},
        {"open list", "[1", "EOF while parsing a list at line 1 column 2"},
        {"open string", "\"ab", "EOF while parsing a string at line 1 column 3"},
        {"number key", "{1:2}", "key must be a string at line 1 column 2"},
        {"no colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"object separator", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"list separator", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"trailing comma in object", "{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"trailing comma in list", "[1,\n]", "trailing comma at line 2 column 1"},
        {"trailing characters", "{} x", "trailing characters at line 1 column 4"},
        {"second document", "1 2", "trailing characters at line 1 column 3"},
        {"leading zero", "01", "invalid number at line 1 column 2"},
        {"bare minus", "-x", "invalid number at line 1 column 2"},
        {"empty fraction", "1.e3", "invalid number at line 1 column 3"},
        {"empty exponent", "1e+", "EOF while parsing a value at line 1 column 3"},
        {"too large", "[1e400]", "number out of range at line 1 column 6"},
        {"too large negative", "-1e309", "number out of range at line 1 column 6"},
        {"bad escape", R"("a\x")", "invalid escape at line 1 column 4"},
        {"bad hex escape", R"("\u12g4")", "invalid escape at line 1 column 6"},
        {"lone low surrogate", R"("\udc00")", "invalid unicode code point at line 1 column 7"},
        {"lone high surrogate", R"("\ud800x")", "invalid unicode code point at line 1 column 7"},
        {"raw line feed", "\"a\nb\"",
         "control character (\\u0000-\\u001F) found while parsing a "
         "string at line 1 column 3"},
        {"repeated key", R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 10"},
        {"spaces around", " \t\r\n[ 1 , {\"a\" : null} ]\n ", ""},
        {"tiny number reads as zero", "1e-400", ""},
        {"surrogate pair", R"("\ud83d\ude00")", ""},
    };
    for (const auto& c : cases) {
        const auto result = read<Value>(c.input);
        if (c.error.empty()) {
            // gtest evaluates a streamed message only when the expectation fails, so error() is
            // read only on a failed result.
            EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
        } else {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().message, c.error) << c.name;
        }
    }
}

TEST(Reader, ErrorCarriesReasonAndPosition) {
    const auto result = read<Value>("[1,\n  2,\n  x]");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().reason, "expected value");
    EXPECT_EQ(result.error().line, 3u);
    EXPECT_EQ(result.error().column, 3u);
}

// What a person reads of a file that did not read: no reader's terms, and the same clause for
// every way its text broke off.
TEST(Reader, AFailureIsSaidInWords) {
    // in_words turns an error into a clause: every early end of text gives the same words, and
    // other syntax errors name only the line.
    const struct {
        const char* text;
        const char* words;
    } cases[] = {
        {R"({"locale": {"currency": "EUR)", "its text ends before it is complete"},
        {R"({"locale": {"currency": "EUR", )", "its text ends before it is complete"},
        {"[1,\n  2,\n  x]", "its text is damaged at line 3"},
        {"[1] 2", "its text is damaged at line 1"},
    };
    for (const auto& c : cases) {
        const auto result = read<Value>(c.text);
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_EQ(in_words(result.error()), c.words) << c.text << ": " << result.error().message;
    }
    // read_bytes checks UTF-8, so it can fail where read would accept the same bytes.
    const auto not_text = read_bytes<Value>("\"a\xff\"");
    ASSERT_FALSE(not_text.has_value());
    EXPECT_EQ(in_words(not_text.error()), "it holds bytes that are not text");
    // Whole text, but not what the reader keeps there.
    const auto mistyped = read<std::vector<int>>("[1,\n\"two\"]");
    ASSERT_FALSE(mistyped.has_value());
    EXPECT_EQ(in_words(mistyped.error()), "it holds an entry this program cannot use, at line 2")
        << mistyped.error().message;
}

TEST(Reader, DecodesStrings) {
    const struct {
        const char* name;
        std::string input;
        std::string text;
    } cases[] = {
        {"plain", R"("abc")", "abc"},
        {"empty", R"("")", ""},
        {"simple escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"unicode escape", R"("caf\u00e9")", "caf\xC3\xA9"},
        {"nul escape", R"("a\u0000b")", std::string("a\0b", 3)},
        {"astral pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"raw non-ASCII", "\"\xC3\xA9t\xC3\xA9\"", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const auto result = read<std::string>(c.input);
        ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
        EXPECT_EQ(*result, c.text) << c.name;
    }
}

// Columns point at the first byte that breaks the encoding: the stray continuation at 3, after the
// quote and "a"; the lead byte of a bad sequence at 2; and 4 after the two-byte escape "\n". The
// same inputs must still read through read, which keeps their bytes.
TEST(Reader, ByteInputMustBeUtf8InEveryString) {
    const struct {
        const char* name;
        std::string input;
        std::string error;
    } cases[] = {
        {"stray continuation", "\"a\x80\"", "invalid UTF-8 at line 1 column 3"},
        {"overlong", "\"\xC0\xAF\"", "invalid UTF-8 at line 1 column 2"},
        {"encoded surrogate", "\"\xED\xA0\x80\"", "invalid UTF-8 at line 1 column 2"},
        {"beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", "invalid UTF-8 at line 1 column 2"},
        {"truncated", "\"\xE2\x82\"", "invalid UTF-8 at line 1 column 2"},
        {"invalid byte", "\"\xFF\"", "invalid UTF-8 at line 1 column 2"},
        {"after an escape", "\"\\n\xFF\"", "invalid UTF-8 at line 1 column 4"},
        {"in a key", "{\"\xFF\":1}", "invalid UTF-8 at line 1 column 3"},
    };
    for (const auto& c : cases) {
        const auto bytes = read_bytes<Value>(c.input);
        ASSERT_FALSE(bytes.has_value()) << c.name;
        EXPECT_EQ(bytes.error().message, c.error) << c.name;
        EXPECT_TRUE(read<Value>(c.input).has_value()) << c.name << ": text input keeps bytes";
    }
    const std::string valid = "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"";
    ASSERT_TRUE(read_bytes<std::string>(valid).has_value());
    // Valid multi-byte text comes back byte for byte as the string between the quotes.
    EXPECT_EQ(*read_bytes<std::string>(valid), valid.substr(1, valid.size() - 2));
}

// For depth 2 this gives "[[]]".
std::string nested_lists(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(Reader, NestingBudgetIs128Containers) {
    // 128 levels read; the 129th opening bracket is refused, at column 129.
    EXPECT_TRUE(read<Value>(nested_lists(128)).has_value());
    const auto deeper = read<Value>(nested_lists(129));
    ASSERT_FALSE(deeper.has_value());
    EXPECT_EQ(deeper.error().message, "recursion limit exceeded at line 1 column 129");

    // Objects count toward the same budget, so 200 lists fail before the object is reached.
    const auto objects = read<Value>(std::string(200, '[') + "{\"a\":1}" + std::string(200, ']'));
    ASSERT_FALSE(objects.has_value());
    EXPECT_EQ(objects.error().reason, "recursion limit exceeded");

    // The budget is a depth, not a count: siblings give their level back.
    std::string wide = "[";
    // 500 siblings of 100 levels each make 50,000 containers in all, yet the depth never passes
    // 101, inside the budget.
    for (int i = 0; i < 500; ++i) wide += (i == 0 ? "" : ",") + nested_lists(100);
    wide += "]";
    EXPECT_TRUE(read<Value>(wide).has_value());
}

TEST(Reader, ValueTreeKeepsMemberOrderAndExactIntegers) {
    // Members stay in input order ("z" first, not sorted), the largest unsigned and the smallest
    // signed 64-bit values stay integers, and write reproduces the input byte for byte.
    const auto result =
        read<Value>(R"({"z":18446744073709551615,"a":-9223372036854775808,"m":[1.5,true,null]})");
    ASSERT_TRUE(result.has_value()) << result.error().message;
    const auto* object = result->as_object();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->size(), 3u);
    EXPECT_EQ((*object)[0].first, "z");
    EXPECT_EQ(*result->find("z")->as_unsigned(), 18446744073709551615u);
    EXPECT_EQ(*result->find("a")->as_negative(), INT64_MIN);
    EXPECT_EQ(write(*result),
              R"({"z":18446744073709551615,"a":-9223372036854775808,"m":[1.5,true,null]})");
    // Past 64 bits an integer becomes a double.
    EXPECT_NE(read<Value>("18446744073709551616")->as_double(), nullptr);
}

// The robustness suite's table for the JSON kit: hostile documents read or fail with a short
// message, in time linear in their size.
std::string first_name_again(std::size_t count) {
    // Replaces the last character of the generated object with a comma and appends "m0", making
    // count members; the case below expects that name to collide with an earlier m0.
    std::string out = mirn::testing::object_of_members(count - 1, true);
    out.back() = ',';
    return out + "\"m0\":0}";
}

TEST(HostileJsonDocuments, ReadOrFailWithAShortMessage) {
    // The repeated 1 MiB name is reported at its closing quote: 2 bytes for the opening brace and
    // quote, the name, 5 for the quote, colon, 0, comma and quote, the name again, and its closing
    // quote, so 2 × size + 8. Only the first kEchoedBytes of the name are echoed, followed by
    // "...".
    const std::string long_text(1024 * 1024, 'v');
    const Case cases[] = {
        {"an array nested 100,000 deep", std::string(100'000, '['),
         "recursion limit exceeded at line 1 column 129"},
        {"an object of 100,000 members", mirn::testing::object_of_members(100'000, true), ""},
        {"the first name again as the 100,000th", first_name_again(100'000),
         "duplicate field `m0` at line 1 column 1088884"},
        {"a repeated name of 1 MiB", R"({")" + long_text + R"(":0,")" + long_text + R"(":1})",
         "duplicate field `" + long_text.substr(0, kEchoedBytes) + "...` at line 1 column " +
             std::to_string(2 * long_text.size() + 8)},
    };
    for (const auto& c : cases) {
        const auto result = read<Value>(c.input);
        if (c.error.empty()) {
            EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
        } else {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().message, c.error) << c.name;
        }
    }
    // A two-byte character straddling the cut is dropped whole, leaving the 63 single-byte
    // characters and the dots.
    EXPECT_EQ(echo_prefix(std::string(63, 'a') + "\xC3\xA9"), std::string(63, 'a') + "...")
        << "a cut never splits a character";
}

}  // namespace
}  // namespace mirn::json
