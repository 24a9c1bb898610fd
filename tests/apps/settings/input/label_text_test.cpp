/*
 * Checks the two text helpers on sample inputs. unicode_lower folds upper-case letters from Latin,
 * Greek and Cyrillic to lower case and passes malformed UTF-8 through byte for byte. trim_space
 * drops only ASCII whitespace from both ends.
 */
#include "input/label_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace settings::input {
namespace {

TEST(UnicodeLower, FoldsEveryScriptAndKeepsMalformedBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::string lowered;
    };
    // A four-byte sequence stays as it is. A lone continuation byte, a cut-off lead byte or an
    // overlong lead survives unchanged, while the ASCII letters around it still fold.
    const Case cases[] = {
        {"ascii", "English (US)", "english (us)"},
        {"latin-1", "ÅLESUND É", "ålesund é"},
        {"latin extended", "ŪGJRMV", "ūgjrmv"},
        {"greek and cyrillic", "ΩМЯ", "ωмя"},
        {"four-byte kept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"stray continuation", "A\x80Z", "a\x80z"},
        {"truncated sequence", "A\xC3", "a\xC3"},
        {"overlong form", "\xC0\xC1", "\xC0\xC1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode_lower(c.text), c.lowered) << c.name;
    }
}

TEST(TrimSpace, DropsOnlySurroundingAsciiSpace) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n\f\v", ""},
        {"  a b  ", "a b"},
        {"\nGerman\t", "German"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_space(c.text), c.trimmed) << '"' << c.text << '"';
}

}  // namespace
}  // namespace settings::input
