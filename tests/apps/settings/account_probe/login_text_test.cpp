#include "account_probe/login_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using settings::account_probe::check_login_text;
using settings::account_probe::trim_white_space;

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"ascii spaces and tabs", " \t alice@example.org \r\n", "alice@example.org"},
        {"only spaces", "    ", ""},
        {"inner space kept", "  two words ", "two words"},
        {"no-break and ideographic space",
         "\xC2\xA0"
         "alice\xE3\x80\x80",
         "alice"},
        {"next line and em space",
         "\xC2\x85"
         "bob\xE2\x80\x83",
         "bob"},
        {"non-white letters kept", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"invalid bytes kept",
         " \xFF"
         "x\xC2 ",
         "\xFF"
         "x\xC2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_white_space(c.text), c.expected) << c.name;
    }
}

TEST(CheckLoginText, RefusesC0AndC1ControlCharacters) {
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    const Case cases[] = {
        {"plain", "alice@example.org", false},
        {"empty", "", false},
        {"quotes and backslash", "p\"a\\ss", false},
        {"letters beyond ascii",
         "gr\xC3\xBC\xC3\x9F"
         "e",
         false},
        {"no-break space is no control",
         "a\xC2\xA0"
         "b",
         false},
        {"tab", "alice\t", true},
        {"nul", std::string("al\0ice", 6), true},
        {"escape", "\x1B[0m", true},
        {"delete", "alice\x7F", true},
        {"c1 next line",
         "a\xC2\x85"
         "b",
         true},
        {"c1 last", "a\xC2\x9F", true},
    };
    for (const Case& c : cases) {
        const auto checked = check_login_text(c.text);
        EXPECT_EQ(!checked.has_value(), c.refused) << c.name;
        if (!checked) {
            EXPECT_EQ(checked.error(), "login contains unsupported control characters") << c.name;
        }
    }
}

}  // namespace
