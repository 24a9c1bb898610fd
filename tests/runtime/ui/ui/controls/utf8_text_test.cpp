/*
 * Tests the UTF-8 helpers that controls use: stepping between code-point boundaries in either
 * direction, counting code points, flooring a byte offset to a boundary, cleaning a line of
 * controls and broken bytes, and finding the splice that turns one string into another. The
 * expected data treats malformed bytes as one-byte steps, so stepping always moves forward and
 * never gets stuck.
 */
#include "ui/controls/utf8_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirn::ui::controls {
namespace {

// "aé€😀": one, two, three and four bytes.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

// Forward walks next_boundary from 0 to the end. Backward walks previous_boundary from the end to
// 0, inserting at the front so that both lists come out ascending and must match. The code-point
// count is the number of steps, so empty text gives {0} and a count of 0.
TEST(Utf8Text, StepsVisitEveryCodePointBoundaryBothWays) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::size_t> boundaries;
    };
    const Case cases[] = {
        {"ascii", "abc", {0, 1, 2, 3}},
        {"mixed widths", kMixed, {0, 1, 3, 6, 10}},
        {"stray continuation byte",
         "a\x80"
         "b",
         {0, 1, 2, 3}},
        {"truncated sequence at the end", "a\xE2\x82", {0, 1, 2, 3}},
        {"overlong form", "\xC0\xAF", {0, 1, 2}},
        {"empty", "", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> forward{0};
        for (std::size_t at = 0; at < c.text.size();)
            forward.push_back(at = next_boundary(c.text, at));
        EXPECT_EQ(forward, c.boundaries);
        std::vector<std::size_t> backward{c.text.size()};
        for (std::size_t at = c.text.size(); at > 0;)
            backward.insert(backward.begin(), at = previous_boundary(c.text, at));
        EXPECT_EQ(backward, c.boundaries);
        EXPECT_EQ(code_points(c.text), c.boundaries.size() - 1);
    }
}

// Offsets inside a sequence drop to its start. Offset 2 lies within the two-byte letter at 1, 5
// within the three-byte one at 3, and 9 within the four-byte one at 6. Any offset past the end
// gives the size.
TEST(Utf8Text, FloorBoundaryNeverSplitsASequence) {
    EXPECT_EQ(floor_boundary(kMixed, 2), 1U);
    EXPECT_EQ(floor_boundary(kMixed, 5), 3U);
    EXPECT_EQ(floor_boundary(kMixed, 9), 6U);
    EXPECT_EQ(floor_boundary(kMixed, 99), kMixed.size());
}

// Tabs, line breaks, delete and C1 controls are removed. A broken byte is not dropped; it becomes
// the three bytes shown in the expected output.
TEST(Utf8Text, SanitizeLineDropsControlsAndReplacesBrokenBytes) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"line breaks and tabs", "one\ntwo\r\tthree", "onetwothree"},
        {"delete and C1 controls",
         "a\x7F"
         "b\xC2\x85"
         "c",
         "abc"},
        {"broken byte",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"well-formed text is kept", kMixed, kMixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sanitize_line(c.in), c.out);
    }
}

// position and deleted count code points, while inserted holds bytes. Replacing the last letter of
// a four-letter word gives position 3, deleted 1. When two letters share a lead byte, the common
// prefix must still end on a whole code point, so position stays 0.
TEST(Utf8Text, SpliceBetweenCountsCodePoints) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        std::size_t position;
        std::size_t deleted;
        std::string inserted;
    };
    const Case cases[] = {
        {"append", "ab", "abc", 2, 0, "c"},
        {"insert after a multi-byte letter", "\xC3\xA9t\xC3\xA9", "\xC3\xA9tXt\xC3\xA9", 2, 0,
         "Xt"},
        {"replace a multi-byte letter", "caf\xC3\xA9", "cafe", 3, 1, "e"},
        {"same lead byte, other letter", "\xC3\xA9", "\xC3\xA8", 0, 1, "\xC3\xA8"},
        {"clear", kMixed, "", 0, 4, ""},
        {"unchanged", "abc", "abc", 3, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextSplice s = splice_between(c.before, c.after);
        EXPECT_EQ(s.position, c.position);
        EXPECT_EQ(s.deleted, c.deleted);
        EXPECT_EQ(s.inserted, c.inserted);
    }
}

}  // namespace
}  // namespace mirn::ui::controls
