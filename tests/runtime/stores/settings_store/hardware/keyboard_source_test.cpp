/*
 * Checks which texts KeyboardInputSource::parse accepts as one keyboard layout with an optional
 * variant, and the canonical id it gives them.
 */
#include "settings_store/hardware/keyboard_source.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirn::settings_store::hardware {
namespace {

// Rules notation de(nodeadkeys) becomes the id de:nodeadkeys; surrounding whitespace is trimmed
// while case, dashes, underscores and digits inside a part are kept.
TEST(KeyboardInputSource, ParsesCanonicalAndRulesNotation) {
    struct Case {
        const char* name;
        std::string code;
        std::string id;
        std::string layout;
        std::string variant;
    };
    const Case cases[] = {
        {"layout", "us", "us", "us", ""},
        {"layout and variant", "us:intl", "us:intl", "us", "intl"},
        {"rules notation", "de(nodeadkeys)", "de:nodeadkeys", "de", "nodeadkeys"},
        {"surrounding space", "  gb:extd\n", "gb:extd", "gb", "extd"},
        {"case kept", "ara:phonetic_YAZHERTY", "ara:phonetic_YAZHERTY", "ara", "phonetic_YAZHERTY"},
        {"dash and digits", "tm2030USB-102", "tm2030USB-102", "tm2030USB-102", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = KeyboardInputSource::parse(c.code);
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->id, c.id);
        EXPECT_EQ(source->layout, c.layout);
        EXPECT_EQ(source->variant, c.variant);
    }
}

// Refused are empty parts, a second colon, unclosed or trailing parentheses, spaces, commas, plus
// and semicolons, path characters, a part starting with a dash or underscore, quotes, and
// non-ASCII letters.
TEST(KeyboardInputSource, RefusesWhatIsNotOneLayoutName) {
    const char* const refused[] = {
        "",        "   ",     "us:",       ":intl",   "us:intl:x", "us()",    "(intl)",
        "us(intl", "us intl", "us;rm -rf", "us,de",   "us+de",     "-us",     "us:_x",
        "../us",   "us/intl", "üs",        "us:i\"x", "us(a)b",    "us(a:b)",
    };
    for (const char* code : refused) {
        EXPECT_EQ(KeyboardInputSource::parse(code), std::nullopt) << '"' << code << '"';
    }
    // 64 characters is the longest code accepted; 65 is refused.
    EXPECT_EQ(KeyboardInputSource::parse(std::string(65, 'a')), std::nullopt);
    EXPECT_TRUE(KeyboardInputSource::parse(std::string(64, 'a')).has_value());
}

}  // namespace
}  // namespace mirn::settings_store::hardware
