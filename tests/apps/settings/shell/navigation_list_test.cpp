/*
 * Tests how the navigation list renders group headings and the hint shown when a search matches
 * nothing, by collecting the text of every Text widget in the built tree.
 */
#include "shell/navigation_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/widget/text.hpp"

namespace settings {
namespace {

// Collects the text of every Text widget in the tree, depth first with a parent before its
// children, so expectations compare the visible strings in order.
std::vector<std::string> texts(const mirn::toolkit::Widget& root) {
    std::vector<std::string> out;
    if (const auto* t = dynamic_cast<const mirn::ui::widget::Text*>(&root))
        out.push_back(t->text());
    root.for_each_child([&](const mirn::toolkit::Widget& child) {
        for (auto& text : texts(child)) out.push_back(std::move(text));
    });
    return out;
}

// Upper-casing covers non-ASCII letters too, so "Geräte" becomes "GERÄTE"; a group with no entries
// shows only its heading.
TEST(NavigationList, HeadingsAreUpperCasedInFull) {
    struct Case {
        std::string heading;
        std::string shown;
    };
    const Case cases[] = {
        {"Results", "RESULTS"},
        {"Accounts & Permissions", "ACCOUNTS & PERMISSIONS"},
        {"Geräte", "GERÄTE"},
    };
    for (const Case& c : cases) {
        const auto group = navigation_group(c.heading, {});
        EXPECT_EQ(texts(*group), std::vector<std::string>{c.shown}) << c.heading;
    }
}

TEST(NavigationList, NoMatchShowsTheTrimmedTextInTypographicQuotes) {
    EXPECT_EQ(no_match_hint("zzz"), "No settings match \u201Czzz\u201D");
    const auto requests = SectionRequests::create(kNoSection);
    // The search text is trimmed of spaces and tabs before it is quoted.
    const auto list = navigation_list(Section::Network, " \tqqqq  ", requests);
    EXPECT_EQ(texts(*list),
              (std::vector<std::string>{"RESULTS", "No settings match \u201Cqqqq\u201D"}));
}

// A pasted page in the search field: the hint echoes its start, shortened with an ellipsis,
// whatever its length; a text within the bound shows whole.
TEST(HostileInput, TheNoMatchHintShortensALongSearchText) {
    struct Case {
        std::string unit;
        std::size_t count;
        std::string shown;
    };
    // ü in UTF-8, two bytes per unit.
    const std::string ue = "\xC3\xBC";
    // Up to 64 characters show whole, and longer text keeps 63 characters plus an ellipsis. The ü
    // case shows that the cut counts characters, not bytes, and keeps each two-byte character
    // whole.
    const Case cases[] = {
        {"q", 64, std::string(64, 'q')},
        {"q", 65, std::string(63, 'q') + "\u2026"},
        {"q", 100'000, std::string(63, 'q') + "\u2026"},
        {ue, 10'000, [&] {
             std::string s;
             for (int i = 0; i < 63; ++i) s += ue;
             return s + "\u2026";
         }()},
    };
    const auto requests = SectionRequests::create(kNoSection);
    for (const Case& c : cases) {
        std::string typed;
        for (std::size_t i = 0; i < c.count; ++i) typed += c.unit;
        SCOPED_TRACE(typed.size());
        const std::string expected = "No settings match \u201C" + c.shown + "\u201D";
        EXPECT_EQ(no_match_hint(typed), expected);
        EXPECT_EQ(texts(*navigation_list(Section::Network, typed, requests)),
                  (std::vector<std::string>{"RESULTS", expected}));
    }
}

}  // namespace
}  // namespace settings
