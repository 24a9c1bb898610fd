/*
 * Checks two ASCII text helpers. trim_white_space must strip ASCII and multibyte Unicode white
 * space from both ends only, leaving inner space, other multibyte characters, a lone lead byte and
 * control characters in place. ascii_lower must fold only the letters A to Z.
 */
#include "ui/search/ascii_text.hpp"

#include <gtest/gtest.h>

namespace mirn::ui {
namespace {

TEST(TrimWhiteSpace, RemovesAsciiAndUnicodeSpaceAtBothEndsOnly) {
    struct Case {
        const char* name;
        std::string_view input;
        std::string_view expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"only spaces", " \t\r\n ", ""},
        {"inner space kept", "  night light ", "night light"},
        {"no-break space", "\u00A0wifi\u00A0", "wifi"},
        {"ideographic space", "\u3000vpn\u3000", "vpn"},
        {"non-space multibyte kept", "\u00E9t\u00E9", "\u00E9t\u00E9"},
        {"lone lead byte kept", "\xC2", "\xC2"},
        // The information separators are controls, not white space.
        {"separators kept", "\x1C\x1Dx\x1E\x1F", "\x1C\x1Dx\x1E\x1F"},
        {"separator inside spaces", " \x1F ", "\x1F"},
    };
    // Each failure is tagged with its case name, so a failing input can be told apart from the
    // others in the same loop.
    for (const Case& c : cases) {
        EXPECT_EQ(trim_white_space(c.input), c.expected) << c.name;
    }
}

TEST(AsciiLower, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(ascii_lower("Wi-Fi 5GHZ"), "wi-fi 5ghz");
    // Non-ASCII capitals stay as they are: no locale-dependent folding.
    EXPECT_EQ(ascii_lower("\u00C9CRAN"), "\u00C9cran");
}

}  // namespace
}  // namespace mirn::ui
