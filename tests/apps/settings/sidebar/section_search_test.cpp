#include "sidebar/section_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sidebar/keyword_automaton.hpp"

namespace settings {
namespace {

SectionSet matched_one_by_one(std::string_view query) {
    SectionSet found;
    for (Section s : kSidebarOrder) {
        if (section_matches(s, query)) found.set(static_cast<std::size_t>(s));
    }
    return found;
}

// The one-pass search finds exactly what asking each section finds, for short queries and for
// pages of text holding keywords anywhere, in any case.
TEST(SectionsFound, AreWhatEachSectionFinds) {
    const std::string page(200'000, 'q');
    const std::string cases[] = {
        "",
        "   ",
        "blue",
        "BLUE",
        "  Printers ",
        "etoo",
        "wi red",
        "vpn settings",
        "dEvIcEs & SyNc",
        "zzqx",
        "ünïcödé wifi",
        "night light",
        "the NIGHT LIGHT of my monitor keeps the Bluetooth mouse awake",
        page,
        page + "Wi-Fi",
        "Kernel" + page,
        page.substr(0, 100'000) + "time zone" + page.substr(0, 100'000),
        page + "tap to clic",
        "hotkeyshotkeys" + std::string(5'000, ' ') + "sandbo",
    };
    for (const std::string& query : cases) {
        SCOPED_TRACE(query.substr(0, 80) + " (" + std::to_string(query.size()) + " bytes)");
        EXPECT_EQ(sections_found(query), matched_one_by_one(query));
    }
}

// Words that overlap, nest and share their starts are all found, each with its own mask.
TEST(KeywordAutomaton, FindsEveryWordThatOccursOnce) {
    const KeywordAutomaton::Word words[] = {
        {"he", 1}, {"she", 2}, {"his", 4}, {"hers", 8}, {"usher", 16}, {"a b", 32},
    };
    const KeywordAutomaton automaton(words);
    struct Case {
        std::string_view text;
        std::uint32_t found;
    };
    const Case cases[] = {
        {"", 0},          {"ushers", 1 | 2 | 8 | 16}, {"hi", 0},        {"HIS", 4},
        {"ahishe", 1 | 2 | 4}, {"a  b", 0},           {"xxa bxx", 32}, {"h\xC3\xA9", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(automaton.scan(c.text), c.found) << c.text;
    }
}

}  // namespace
}  // namespace settings
