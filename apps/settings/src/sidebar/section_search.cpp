#include "sidebar/section_search.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sidebar/keyword_automaton.hpp"
#include "ui/search/ascii_text.hpp"

namespace settings {
namespace {

static_assert(kSectionCount <= 32, "a section's keywords are tagged with one bit of 32");

std::uint32_t section_bit(Section section) { return 1U << static_cast<unsigned>(section); }

// Every section's keywords, each tagged with its section: which of them a query holds.
const KeywordAutomaton& keywords_in_query() {
    static const KeywordAutomaton automaton = [] {
        std::vector<KeywordAutomaton::Word> words;
        for (Section section : kSidebarOrder) {
            for (std::string_view keyword : section_keywords(section)) {
                words.push_back({keyword, section_bit(section)});
            }
        }
        return KeywordAutomaton(words);
    }();
    return automaton;
}

// The longest title, subtitle or keyword: a longer query is found in none of them.
std::size_t longest_section_text() {
    static const std::size_t longest = [] {
        std::size_t n = 0;
        for (Section section : kSidebarOrder) {
            n = std::max({n, section_title(section).size(), section_subtitle(section).size()});
            for (std::string_view keyword : section_keywords(section)) {
                n = std::max(n, keyword.size());
            }
        }
        return n;
    }();
    return longest;
}

}  // namespace

SectionSet sections_found(std::string_view query) {
    const std::string_view trimmed = mirn::ui::trim_white_space(query);
    SectionSet found;
    if (trimmed.empty()) return found.set();
    const std::uint32_t holding = keywords_in_query().scan(trimmed);
    for (Section section : kSidebarOrder) {
        if ((holding & section_bit(section)) != 0) found.set(static_cast<std::size_t>(section));
    }
    // Only a query short enough to lie inside a title, subtitle or keyword is looked for there.
    if (trimmed.size() <= longest_section_text()) {
        for (Section section : kSidebarOrder) {
            if (section_matches(section, trimmed)) found.set(static_cast<std::size_t>(section));
        }
    }
    return found;
}

}  // namespace settings
