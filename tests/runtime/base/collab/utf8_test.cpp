/*
 * Checks the UTF-8 helpers: strict validation, lossy repair with U+FFFD, and counting and locating
 * characters by position.
 */
#include "collab/utf8.hpp"

#include <gtest/gtest.h>

namespace mirn::collab::utf8 {
namespace {

TEST(Utf8, ValidatesScalarValuesOnly) {
    struct Case {
        const char* name;
        std::string_view text;
        bool valid;
    };
    const Case cases[] = {
        {"ascii", "abc", true},
        {"two to four bytes", "\u00E9\u20AC\U0001F600", true},
        {"lone continuation", "\x80", false},
        {"truncated sequence", "\xE2\x82", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"invalid lead byte", "\xFF", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid(c.text), c.valid) << c.name;
}

TEST(Utf8, LossyTextReplacesEachStrayByteAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"valid text unchanged", "a\u00E9\U0001F600", "a\u00E9\U0001F600"},
        {"lone continuation", "a\x80z", "a\uFFFDz"},
        {"truncated sequence at the end", "ok\xE2\x82", "ok\uFFFD\uFFFD"},
        {"overlong form", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80!", "\uFFFD\uFFFD\uFFFD!"},
        {"empty", "", ""},
    };
    // Repair puts one U+FFFD in place of each rejected byte, so a truncated two-byte tail becomes
    // two of them, and whatever it returns always passes validation.
    for (const Case& c : cases) {
        EXPECT_EQ(lossy(c.bytes), c.text) << c.name;
        EXPECT_TRUE(is_valid(lossy(c.bytes))) << c.name;
    }
}

TEST(Utf8, CountsAndLocatesScalarPositions) {
    const std::string_view text = "a\u00E9\U0001F600b";  // 1 + 2 + 4 + 1 bytes
    EXPECT_EQ(length(text), 4u);
    EXPECT_EQ(byte_offset(text, 0), 0u);
    // byte_offset(n) is where the n-th character starts: position 2 follows 1 + 2 bytes, so 3;
    // position 3 follows the four-byte character, so 7.
    EXPECT_EQ(byte_offset(text, 2), 3u);
    EXPECT_EQ(byte_offset(text, 3), 7u);
    // The end position, equal to the length, gives the byte size; any later position gives
    // nullopt.
    EXPECT_EQ(byte_offset(text, 4), 8u);
    EXPECT_EQ(byte_offset(text, 5), std::nullopt);
}

}  // namespace
}  // namespace mirn::collab::utf8
