/*
 * Checks the offset helpers used for AT-SPI text requests. Offsets count characters, not bytes, in
 * a UTF-8 string, and every answer stays inside the text whatever offset arrives. A sweep over
 * extreme and boundary offsets checks those bounds, then fixed cases pin the exact ranges, code
 * points and edits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "ui/atspi/text_offsets.hpp"

namespace mirn::ui::atspi {
namespace {

// "Wi‑Fi ä": seven characters, two of them more than one byte.
const std::string kText = "Wi\u2011Fi \u00e4";
// kText holds ten bytes, as U+2011 takes three and ä two, so from offset 3 on a character sits two
// bytes further on than its offset.
constexpr std::int32_t kCount = 7;

// Every offset a peer may send, the extremes first: answers stay within the text.
TEST(AtspiTextOffsets, AnyOffsetIsAnsweredWithinTheText) {
    // Each extreme comes with its neighbour, and each end of the text with the offsets on either
    // side of it.
    for (const std::int32_t offset :
         {INT_MIN, INT_MIN + 1, -2, -1, 0, 1, kCount - 1, kCount, kCount + 1, INT_MAX - 1,
          INT_MAX}) {
        SCOPED_TRACE(offset);
        for (const auto& [name, range] :
             {std::pair{"at", text_at(kText, offset, 0)},
              std::pair{"before", text_before(kText, offset, 0)},
              std::pair{"after", text_after(kText, offset, 0)}}) {
            SCOPED_TRACE(name);
            const auto [text, from, to] = range;
            EXPECT_GE(from, 0);
            EXPECT_LE(to, kCount);
            EXPECT_LE(from, to);
            // Three bytes is the widest character in kText, so a range of one character can be no
            // longer.
            EXPECT_LE(text.size(), 3U);
        }
        const std::int32_t c = character_at(kText, offset);
        // Inside the text a code point comes back, and every offset outside it reads as 0.
        EXPECT_TRUE(offset >= 0 && offset < kCount ? c != 0 : c == 0) << c;
        EXPECT_LE(with_inserted(kText, offset, "!").size(), kText.size() + 1);
        // Any pair of ends, reversed or lying past the text, removes at most what is there.
        EXPECT_LE(without(kText, offset, INT_MAX).size(), kText.size());
        EXPECT_LE(without(kText, INT_MIN, offset).size(), kText.size());
    }
}

TEST(AtspiTextOffsets, CharactersAroundAnOffset) {
    struct Case {
        const char* name;
        TextRange answer;
        TextRange expected;
    };
    const Case cases[] = {
        {"at the hyphen", text_at(kText, 2, 0), {"\u2011", 2, 3}},
        {"before the first", text_before(kText, 0, 0), {"", 0, 0}},
        {"before the hyphen's neighbour", text_before(kText, 3, 0), {"\u2011", 2, 3}},
        {"before the end", text_before(kText, kCount, 0), {"\u00e4", 6, 7}},
        {"after the first", text_after(kText, 0, 0), {"i", 1, 2}},
        {"after the last", text_after(kText, kCount - 1, 0), {"", kCount, kCount}},
        {"a line is the whole text", text_at(kText, INT_MAX, 4), {kText, 0, kCount}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.name;
    // Offset 6 is ä: the answer is its code point, not one of its two bytes.
    EXPECT_EQ(character_at(kText, 6), 0xe4);
    EXPECT_EQ(character_at(kText, 2), 0x2011);
    // An end of -1 reads to the end of the text, so offsets 3 to 7 give the last four characters.
    EXPECT_EQ(characters(kText, 3, -1), "Fi \u00e4");
}

TEST(AtspiTextOffsets, EditsInPlaceKeepTheTextWhole) {
    EXPECT_EQ(with_inserted("abc", 1, "X"), "aXbc");
    // An offset past the end appends rather than failing.
    EXPECT_EQ(with_inserted("abc", INT_MAX, "X"), "abcX");
    EXPECT_EQ(without("abcdef", 1, 3), "adef");
    // Reversed ends delete the same range rather than the rest of the text.
    EXPECT_EQ(without("abcdef", 3, 1), "adef");
    EXPECT_EQ(without("abcdef", 4, -1), "abcd");
}

}  // namespace
}  // namespace mirn::ui::atspi
