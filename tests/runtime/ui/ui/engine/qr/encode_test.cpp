/*
 * Checks that encode picks the smallest QR version that holds a payload in its mode at the given
 * error-correction level, read from the symbol's width, and that a failure carries the encoder's
 * own message. A version-v symbol is 17 + 4v modules wide, so widths 21, 25 and 33 are versions 1,
 * 2 and 4.
 */
#include "ui/qr/encode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirn::ui::qr {
namespace {

TEST(QrEncode, SmallestVersionForTheModeAndLevel) {
    struct Case {
        const char* name;
        std::string payload;
        Level level;
        int width;
    };
    // "hello world" is 11 bytes: version 1 holds 14 at level medium but only 7 at level high, so
    // the high case moves to version 2.
    const Case cases[] = {
        // Version 1-M holds 14 bytes, 20 alphanumerics or 34 digits.
        {"short text fits version 1", "hello", Level::medium, 21},
        {"34 digits fit version 1 in numeric mode", std::string(34, '7'), Level::medium, 21},
        {"35 digits need version 2", std::string(35, '7'), Level::medium, 25},
        {"15 bytes need version 2", "hello, world!!!", Level::medium, 25},
        {"a hotspot payload", "WIFI:T:WPA;S:Mirn Hotspot;P:correct horse battery;;", Level::medium,
         33},
        {"eleven bytes fit version 1 at level medium", "hello world", Level::medium, 21},
        {"eleven bytes need version 2 at level high", "hello world", Level::high, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto symbol = encode(c.payload, c.level);
        ASSERT_TRUE(symbol.has_value()) << symbol.error();
        EXPECT_EQ(symbol->width, c.width);
        // The modules form a row-major width by width grid, one entry per module.
        ASSERT_EQ(symbol->modules.size(), static_cast<std::size_t>(c.width * c.width));
        // Finder pattern: the top-left corner module is dark, the one inside its ring light.
        EXPECT_EQ(symbol->modules[0], 1);
        // Row 1, column 1 lies just inside the finder pattern's dark outer ring, in its light
        // ring.
        EXPECT_EQ(symbol->modules[1 * c.width + 1], 0);
    }
}

TEST(QrEncode, TooLongPayloadReportsTheEncodersReason) {
    // 3000 bytes exceed the 2331 bytes that even version 40 holds at level medium.
    const auto symbol = encode(std::string(3000, 'x'), Level::medium);
    ASSERT_FALSE(symbol.has_value());
    EXPECT_EQ(symbol.error(), "input data is too large");
}

TEST(QrEncode, PayloadWithNulBytesIsEncodedWhole) {
    // The length constructor keeps the NUL and the byte after it.
    const std::string payload("a\0b", 3);
    const auto symbol = encode(payload, Level::medium);
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(symbol->width, 21);
}

}  // namespace
}  // namespace mirn::ui::qr
