/*
 * Tests append_quoted, which adds text in double quotes to the end of a string, escaping quote,
 * backslash and control bytes in one of three forms picked by ControlBytes. Non-ASCII bytes, valid
 * UTF-8 or not, go through as they are. Newline, return and tab get short escapes in every form,
 * while the other control bytes and delete are written differently by each form.
 */
#include "escape/quoted.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirn::escape {
namespace {

// The prefix is there to show that append_quoted appends and keeps what the string already held.
std::string quote(std::string_view text, ControlBytes control) {
    std::string out = "prefix ";
    append_quoted(out, text, control);
    return out;
}

TEST(Quoted, ControlBytesAreWrittenTheWayTheCallerAsks) {
    struct Case {
        const char* name;
        std::string text;
        std::string debug;
        std::string hex;
    };
    const Case cases[] = {
        {"plain and non-ASCII", "caf\xC3\xA9", "prefix \"caf\xC3\xA9\"", "prefix \"caf\xC3\xA9\""},
        {"quote and backslash", R"(a"b\c)", R"(prefix "a\"b\\c")", R"(prefix "a\"b\\c")"},
        {"short escapes", "a\nb\rc\td", R"(prefix "a\nb\rc\td")", R"(prefix "a\nb\rc\td")"},
        {"NUL", std::string("a\0b", 3), R"(prefix "a\0b")", R"(prefix "a\x00b")"},
        {"escape and delete", "\x1b[\x7f", R"(prefix "\u{1b}[\u{7f}")", R"(prefix "\x1b[\x7f")"},
        {"low control", "\x01", R"(prefix "\u{1}")", R"(prefix "\x01")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quote(c.text, ControlBytes::debug), c.debug) << c.name;
        EXPECT_EQ(quote(c.text, ControlBytes::hex), c.hex) << c.name;
    }
}

// Every byte that one form or another escapes, written in each of the three forms: the forms
// share the walk, so a byte one of them handles differently shows here side by side.
TEST(Quoted, EachFormWritesEveryEscapedByteItsOwnWay) {
    struct Case {
        const char* name;
        std::string text;
        std::string json;
        std::string debug;
        std::string hex;
    };
    const Case cases[] = {
        {"empty", "", R"("")", R"("")", R"("")"},
        {"untouched", "caf\xC3\xA9 \xF0\x9F\x98\x80 ~", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 ~\"",
         "\"caf\xC3\xA9 \xF0\x9F\x98\x80 ~\"", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 ~\""},
        {"invalid UTF-8 as it is", "a\xFF", "\"a\xFF\"", "\"a\xFF\"", "\"a\xFF\""},
        {"quote and backslash", R"("\)", R"("\"\\")", R"("\"\\")", R"("\"\\")"},
        {"short in every form", "\n\r\t", R"("\n\r\t")", R"("\n\r\t")", R"("\n\r\t")"},
        {"backspace and form feed", "\b\f", R"("\b\f")", R"("\u{8}\u{c}")", R"("\x08\x0c")"},
        {"NUL", std::string("\0", 1), R"("\u0000")", R"("\0")", R"("\x00")"},
        {"unit separator", "\x1f", R"("\u001f")", R"("\u{1f}")", R"("\x1f")"},
        {"delete", "\x7f", "\"\x7f\"", R"("\u{7f}")", R"("\x7f")"},
        {"runs between escapes",
         "ab\x01"
         "cd\"ef",
         R"("ab\u0001cd\"ef")", R"("ab\u{1}cd\"ef")", R"("ab\x01cd\"ef")"},
    };
    for (const Case& c : cases) {
        std::string json;
        append_quoted(json, c.text, ControlBytes::json);
        EXPECT_EQ(json, c.json) << c.name;
        std::string debug;
        append_quoted(debug, c.text, ControlBytes::debug);
        EXPECT_EQ(debug, c.debug) << c.name;
        std::string hex;
        append_quoted(hex, c.text, ControlBytes::hex);
        EXPECT_EQ(hex, c.hex) << c.name;
    }
}

}  // namespace
}  // namespace mirn::escape
