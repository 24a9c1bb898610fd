/*
 * Tests the search catalogue built from the settings sections. There must be one entry per
 * section, all in the "Personal Settings" group. Searching a section's title finds its entry
 * first, carrying its subtitle and icon, and its key is kNavigationKeyPrefix followed by the
 * section's encoded "open" action address. The SectionEntry builder and the key format are checked
 * on their own, as is what queries do and do not reach.
 */
#include "sidebar/section_entries.hpp"

#include <gtest/gtest.h>

namespace settings {
namespace {

TEST(SectionEntries, CatalogueHoldsOneEntryPerSection) {
    const mirn::ui::SearchCatalog catalog = section_entries();
    EXPECT_EQ(catalog.group(), "Personal Settings");
    EXPECT_EQ(catalog.stats().entries, kSectionCount);

    // Each section is looked up by its own title, and the first hit must be that section's entry.
    for (Section section : kSidebarOrder) {
        const auto page = catalog.query_page(section_title(section), std::nullopt, 256, 256);
        ASSERT_FALSE(page.hits.empty()) << section_id(section);
        const mirn::ui::SearchEntry& hit = page.hits.front();
        EXPECT_EQ(hit.title, section_title(section));
        EXPECT_EQ(hit.group, "Personal Settings");
        EXPECT_EQ(hit.subtitle, std::string(section_subtitle(section)));
        EXPECT_EQ(hit.detail, std::nullopt);
        EXPECT_EQ(hit.number, 0u);
        EXPECT_EQ(hit.icon, section_icon(section));

        // The key leads back to the section's "open" action.
        ASSERT_TRUE(hit.key.starts_with(kNavigationKeyPrefix)) << hit.key;
        auto address =
            mirn::actions::ActionAddress::decode(hit.key.substr(kNavigationKeyPrefix.size()));
        ASSERT_TRUE(address.has_value()) << address.error();
        EXPECT_EQ(address->resource, "settings.section:" + std::string(section_id(section)));
        EXPECT_EQ(address->action, "open");
    }
}

TEST(SectionEntries, NavigationKeyIsThePrefixAndTheEncodedAddress) {
    const mirn::actions::ActionAddress network{.resource = "settings.section:network",
                                               .action = "open"};
    EXPECT_EQ(section_open_action(Section::Network), network);
    // The key is the prefix bytes followed by the encoded address, and the prefix is checked as
    // exactly those eight leading bytes.
    EXPECT_EQ(navigation_key(network), std::string("\x01", 1) + "action\x1F" + network.encode());
    EXPECT_EQ(kNavigationKeyPrefix.size(), 8u);

    // make leaves the subtitle unset and the icon kNoIcon; with_subtitle is applied to a copy, so
    // entry itself keeps no subtitle.
    const SectionEntry entry = SectionEntry::make("G", "Title", network);
    EXPECT_EQ(entry.subtitle, std::nullopt);
    EXPECT_EQ(entry.icon, mirn::ui::SearchEntry::kNoIcon);
    EXPECT_EQ(SectionEntry(entry).with_subtitle("Sub").subtitle, "Sub");
}

TEST(SectionEntries, TitlesAndSubtitlesAreSearchable) {
    const mirn::ui::SearchCatalog catalog = section_entries();
    struct Case {
        std::string_view query;
        std::vector<std::string> titles;
    };
    // "apps" reaches sections through titles and subtitles in sidebar order, and "BLUE" shows that
    // case is ignored. "wifi" finds nothing, although section_matches finds Network by that
    // keyword, because the catalogue holds no keywords.
    const Case cases[] = {
        {"apps", {"Apps & Files", "Storage", "External Accounts"}},
        {"BLUE", {"Bluetooth"}},
        {"wifi", {}},  // keywords are the sidebar's, not the catalogue's
    };
    for (const Case& c : cases) {
        std::vector<std::string> titles;
        for (const auto& hit : catalog.query_page(c.query, std::nullopt, 256, 256).hits) {
            titles.push_back(hit.title);
        }
        EXPECT_EQ(titles, c.titles) << c.query;
    }
}

}  // namespace
}  // namespace settings
