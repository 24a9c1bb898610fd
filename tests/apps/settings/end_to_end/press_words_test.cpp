// The sweep's check that a page tells each thing once: the same words said of two different
// things are two statements, and a statement said twice is found, wherever the second one
// stands.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/press_words.hpp"

namespace settings::testing {
namespace {

// One table row: the texts a page shows and the exact set of statements said_twice must report for
// them, empty when no statement is repeated.
struct Case {
    const char* name;
    std::vector<PageText> page;
    // A set, so the comparison ignores the order in which repeats are found and counts each
    // repeated statement once.
    std::set<std::string> twice;
};

// Words shared by two items' blocks or by two row labels count as separate statements, while an
// item repeating its own line, or the page repeating an item's answer, is reported; the last row's
// repeat is a leading sentence inside a longer text.
TEST(PressWords, APageSaysTwiceOnlyTheSameStatementTwice) {
    const std::string key = "No API key stored.";
    const std::string refusal = "Theme was not saved: another program holds the settings.";
    const Case cases[] = {
        {"one line in each of two items' blocks",
         {{key, "Anthropic", 100, 116}, {key, "OpenAI-compatible", 300, 316}},
         {}},
        {"one value under two row labels",
         {{"Connectivity", "", 100, 116},
          {"Connected to the internet", "", 100, 116},
          {"Internet", "", 400, 416},
          {"Connected to the internet", "", 400, 416}},
         {}},
        {"one clause after two openings",
         {{"Share copied text with the target. Not active: no certified target.", "", 100, 116},
          {"Accept file sends between your devices. Not active: no certified target.", "", 200,
           216}},
         {}},
        {"an answer drawn twice on the page",
         {{refusal, "", 100, 116}, {refusal, "", 700, 716}},
         {refusal}},
        {"an answer drawn by its item and again on the page as a whole",
         {{refusal, "Office", 100, 116}, {refusal, "", 20, 36}},
         {refusal}},
        {"one item's line twice in its block",
         {{key, "Anthropic", 100, 116}, {key, "Anthropic", 140, 156}},
         {key}},
        {"a sentence said again inside another text of the same item",
         {{"Printing is paused.", "Office", 100, 116},
          {"Printing is paused. Resume to go on.", "Office", 140, 156}},
         {"Printing is paused."}},
    };
    for (const Case& c : cases) {
        // Streaming c.name tells which row failed.
        EXPECT_EQ(said_twice(c.page), c.twice) << c.name;
    }
}

}  // namespace
}  // namespace settings::testing
