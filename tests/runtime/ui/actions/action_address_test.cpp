/*
 * Tests the text form of ActionAddress, "action:<resource>/<action>". In that form '/', '%' and
 * control bytes are percent-escaped with upper-case hex, and every other byte, UTF-8 included, is
 * kept as is. Decoding must accept exactly the texts that encoding writes and refuse every other
 * spelling.
 */
#include "actions/action_address.hpp"

#include <gtest/gtest.h>

namespace mirn::actions {
namespace {

// Each case is checked both ways; for example "a/b%c" encodes to "a%2Fb%25c", and decoding that
// text must give back the same address.
TEST(ActionAddress, EncodeAndDecodeRoundTripAnyTexts) {
    struct Case {
        const char* name;
        ActionAddress address;
        std::string_view text;
    };
    const Case cases[] = {
        {"section open",
         {"settings.section:network", "open"},
         "action:settings.section:network/open"},
        {"slash and percent escaped", {"a/b%c", "x/y"}, "action:a%2Fb%25c/x%2Fy"},
        {"control bytes escaped", {std::string("t\x1F\n", 3), "a\x7F"}, "action:t%1F%0A/a%7F"},
        {"empty resource", {"", "open"}, "action:/open"},
        {"utf-8 kept", {"settings.printer:Büro", "print"}, "action:settings.printer:Büro/print"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.address.encode(), c.text);
        EXPECT_EQ(ActionAddress::decode(c.text), c.address);
    }
}

// Decoding is strict: lower-case hex, an escape of a byte that needs none, a second separator and
// an empty action are all refused, even though an empty resource is allowed.
TEST(ActionAddress, DecodeRefusesTextsThatEncodeNeverWrites) {
    struct Case {
        const char* name;
        std::string_view text;
    };
    const Case cases[] = {
        {"no prefix", "settings.section:network/open"},
        {"no separator", "action:settings.section:network"},
        {"two separators", "action:a/b/c"},
        {"empty action", "action:a/"},
        {"truncated escape", "action:a%2/b"},
        {"lower-case hex", "action:a%2f/b"},
        {"non-hex escape", "action:a%ZZ/b"},
        {"needless escape", "action:%41/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ActionAddress::decode(c.text));
    }
}

}  // namespace
}  // namespace mirn::actions
