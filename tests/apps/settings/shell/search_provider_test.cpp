/*
 * Tests the settings search provider over a catalogue of section entries: its cap on hits, the
 * resource it returns for a section's open action, its answer through the host's SearchQuery
 * interface, and its behaviour when there is no catalogue.
 */
#include "shell/search_provider.hpp"

#include <gtest/gtest.h>

#include <string>

#include "sidebar/section_entries.hpp"

namespace settings {
namespace {

// Builds a catalogue of entries titled "Entry 0", "Entry 1" and so on in the section search group,
// all of which match the query "entry".
mirn::ui::SearchCatalog big_catalog(std::size_t entries) {
    mirn::ui::SearchCatalog catalog{std::string(kSectionSearchGroup)};
    for (std::size_t i = 0; i < entries; ++i) {
        mirn::ui::SearchEntry entry;
        entry.title = "Entry " + std::to_string(i);
        entry.group = std::string(kSectionSearchGroup);
        catalog.add(entry);
    }
    return catalog;
}

// Hits are capped at 256 whatever limit is asked for, a smaller limit is kept, and the lowercase
// "entry" matches titles that begin with "Entry".
TEST(SettingsSearchProvider, AnswersAtMost256Hits) {
    const SettingsSearchProvider provider(big_catalog(300));
    EXPECT_EQ(provider.query("entry").size(), 256U);
    EXPECT_EQ(provider.query_limited("entry", 1000).size(), 256U);
    EXPECT_EQ(provider.query_limited("entry", 3).size(), 3U);
    EXPECT_EQ(provider.section_title(), "Personal Settings");
}

TEST(SettingsSearchProvider, FindsSectionsAndTheirOpenResource) {
    const SettingsSearchProvider provider(section_entries());
    const auto hits = provider.query("blue");
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().title, "Bluetooth");
    EXPECT_EQ(hits.front().key, navigation_key(section_open_action(Section::Bluetooth)));

    // Only a known section with its "open" action yields a resource; another action id or an
    // unknown section gives none.
    const auto open = provider.resource_for_action({"settings.section:bluetooth", "open"});
    ASSERT_TRUE(open);
    EXPECT_EQ(open->id(), "settings.section:bluetooth");
    ASSERT_EQ(open->actions().size(), 1U);
    EXPECT_EQ(open->actions()[0].id(), "open");
    EXPECT_FALSE(provider.resource_for_action({"settings.section:bluetooth", "toggle"}));
    EXPECT_FALSE(provider.resource_for_action({"settings.section:wallpaper", "open"}));
}

TEST(SettingsSearchProvider, AnswersTheHostsSearchWithTheEntriesNavigationKeys) {
    const SettingsSearchProvider provider(section_entries());
    // Queried through the host interface, which takes a limit; each hit carries the group title,
    // the subtitle and the entry's navigation key.
    const mirn::ui::host::SearchQuery& host_view = provider;
    const auto hits = host_view.query("sound", 10);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().title, "Sound");
    EXPECT_EQ(hits.front().group, "Personal Settings");
    EXPECT_EQ(hits.front().subtitle, "Output, input, volume, and system sounds");
    EXPECT_EQ(hits.front().key, navigation_key(section_open_action(Section::Sound)));
    EXPECT_EQ(host_view.query("e", 2).size(), 2U);
}

// With no catalogue the provider has no stats, treats no cursor as current and finds nothing.
TEST(SettingsSearchProvider, WithoutACatalogueAnswersNothing) {
    const SettingsSearchProvider provider(std::nullopt);
    EXPECT_FALSE(provider.stats());
    EXPECT_FALSE(provider.cursor_is_current({}));
    EXPECT_TRUE(provider.query("network").empty());
}

}  // namespace
}  // namespace settings
