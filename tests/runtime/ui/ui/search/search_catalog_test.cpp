/*
 * Checks SearchCatalog through query_page, which is given a query, an optional cursor, a limit on
 * the total number of hits and a page size. The tests cover how hits are matched and ranked, that
 * each hit is the whole entry, how cursors walk pages up to the limit, when a cursor restarts at
 * the first hit, and that copies of a catalog share one set of entries. The fixture's entries and
 * their order of addition decide every expected list.
 */
#include "ui/search/search_catalog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirn::ui {
namespace {

// The key is built from the title, so two entries built from the same arguments compare equal,
// which is what the whole-entry comparison in HitsCarryTheWholeEntry relies on.
SearchEntry entry(std::string title, std::optional<std::string> subtitle = std::nullopt,
                  std::optional<std::string> detail = std::nullopt) {
    SearchEntry e;
    e.key = "key:" + title;
    e.title = std::move(title);
    e.group = "Group";
    e.subtitle = std::move(subtitle);
    e.detail = std::move(detail);
    return e;
}

std::vector<std::string> titles(const SearchPage& page) {
    std::vector<std::string> out;
    for (const SearchEntry& e : page.hits) out.push_back(e.title);
    return out;
}

// Hits of equal rank come back in order of addition, so reordering these adds changes the expected
// lists below.
class SearchCatalogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        catalog.add(entry("Sound", "Output and volume"));
        catalog.add(entry("Night Mode", "Warm colours", "Reduces blue light"));
        catalog.add(entry("Blue Light", "Screen filter"));
        catalog.add(entry("Bluetooth", "Pair devices"));
        catalog.add(entry("Soundboard"));
        catalog.add(entry("Displays", std::nullopt, "Brightness and blue tint"));
    }
    SearchCatalog catalog{"Group"};
};

TEST_F(SearchCatalogTest, MatchesAndRanksHits) {
    struct Case {
        const char* name;
        std::string_view query;
        std::vector<std::string> expected;
    };
    // As a trace for "ight": "Night Mode" and "Blue Light" both hold it inside a title word and
    // keep their order of addition, and "Displays" follows because only its detail "Brightness"
    // holds it.
    const Case cases[] = {
        {"title prefix in order of addition", "sound", {"Sound", "Soundboard"}},
        {"case and surrounding space ignored", "  SOUND\t", {"Sound", "Soundboard"}},
        {"prefix before word before subtitle before detail",
         "blue",
         {"Blue Light", "Bluetooth", "Night Mode", "Displays"}},
        {"word inside title ranks above inner substring", "light", {"Blue Light", "Night Mode"}},
        {"inner substring of title before detail",
         "ight",
         {"Night Mode", "Blue Light", "Displays"}},
        {"subtitle only", "volume", {"Sound"}},
        {"detail only", "tint", {"Displays"}},
        {"no match", "printer", {}},
        {"blank query has no hits", "   ", {}},
        {"non-ASCII letters are not folded", "\u00C9", {}},
    };
    for (const Case& c : cases) {
        // A limit and page size of 100 put every hit on the first page, so no cursor is needed.
        EXPECT_EQ(titles(catalog.query_page(c.query, std::nullopt, 100, 100)), c.expected)
            << c.name;
    }
}

TEST_F(SearchCatalogTest, HitsCarryTheWholeEntry) {
    SearchPage page = catalog.query_page("bluetooth", std::nullopt, 10, 10);
    ASSERT_EQ(page.hits.size(), 1u);
    EXPECT_EQ(page.hits[0], entry("Bluetooth", "Pair devices"));
}

TEST_F(SearchCatalogTest, PagesWalkTheHitsUpToTheLimit) {
    // Five hits, because "Soundboard" is the only entry with no "e" in its title, subtitle or
    // detail.
    const std::vector<std::string> all = titles(catalog.query_page("e", std::nullopt, 100, 100));
    ASSERT_EQ(all.size(), 5u);

    struct Case {
        std::size_t limit;
        std::size_t page_size;
        int expected_pages;
    };
    // Each case is limit, page size and expected pages. With 5 and 2 the pages hold 2, 2 and 1
    // hits. With 3 and 2 they hold 2 and 1. A limit of 0 still gives one empty page, with no next
    // cursor.
    const Case cases[] = {{5, 2, 3}, {3, 2, 2}, {100, 5, 1}, {0, 2, 1}};
    for (const Case& c : cases) {
        std::vector<std::string> walked;
        std::optional<SearchCursor> cursor;
        int pages = 0;
        do {
            // The upper-case "E" against the list made with "e" also checks that paging folds
            // case. The bound of 10 pages in the loop stops a cursor that never clears.
            SearchPage page = catalog.query_page("E", cursor, c.limit, c.page_size);
            EXPECT_FALSE(page.restarted);
            EXPECT_LE(page.hits.size(), c.page_size);
            for (const auto& t : titles(page)) walked.push_back(t);
            cursor = page.next;
            ++pages;
        } while (cursor && pages < 10);

        std::vector<std::string> expected = all;
        expected.resize(std::min(c.limit, all.size()));
        EXPECT_EQ(walked, expected) << "limit " << c.limit << " page " << c.page_size;
        EXPECT_EQ(pages, c.expected_pages) << "limit " << c.limit << " page " << c.page_size;
    }
}

// A cursor only resumes the query it came from, on an unchanged catalog. Otherwise the page is
// marked as restarted and starts from the first hit.
TEST_F(SearchCatalogTest, StaleOrForeignCursorRestartsAtTheFirstHit) {
    SearchPage first = catalog.query_page("blue", std::nullopt, 10, 1);
    ASSERT_TRUE(first.next.has_value());
    EXPECT_TRUE(catalog.cursor_is_current(*first.next));

    SearchPage other_query = catalog.query_page("sound", first.next, 10, 1);
    EXPECT_TRUE(other_query.restarted);
    EXPECT_EQ(titles(other_query), std::vector<std::string>{"Sound"});

    // Adding an entry makes the earlier cursor stale. The restarted page begins at "Blue Light",
    // because the new "Blueprint" is also a title prefix match but was added later.
    catalog.add(entry("Blueprint"));
    EXPECT_FALSE(catalog.cursor_is_current(*first.next));
    SearchPage after_change = catalog.query_page("blue", first.next, 10, 1);
    EXPECT_TRUE(after_change.restarted);
    EXPECT_EQ(titles(after_change), std::vector<std::string>{"Blue Light"});
}

// A copy made before the add still sees the new entry, its generation and the group name, so
// copies share their state rather than hold their own.
TEST(SearchCatalog, CopiesShareOneCatalogue) {
    SearchCatalog original("Personal Settings");
    SearchCatalog copy = original;
    copy.add(entry("Network"));

    EXPECT_EQ(original.group(), "Personal Settings");
    EXPECT_EQ(original.stats().entries, 1u);
    EXPECT_EQ(original.stats().generation, copy.stats().generation);
    EXPECT_EQ(titles(original.query_page("net", std::nullopt, 10, 10)),
              std::vector<std::string>{"Network"});
}

}  // namespace
}  // namespace mirn::ui
