#include "escape/quoted.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirn::escape {
namespace {

std::string quote(std::string_view text, ControlBytes control) {
    // The fixed prefix shows the text is appended rather than replacing what was there.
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

}  // namespace
}  // namespace mirn::escape
