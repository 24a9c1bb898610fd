// The Storage page built from states the pane can be in.
#include "panes/storage/storage_view.hpp"

#include <gtest/gtest.h>

#include "collab/document.hpp"
#include "support/page_nodes.hpp"

namespace settings::panes::storage {
namespace {

namespace policy = mirn::desktop_policy::storage;
using settings::testing::page_texts;
using settings::testing::value_after;

// Looks for an exact match among the page's texts, so a text that is only part of a longer line
// does not count.
bool shows(const mirn::toolkit::Widget& page, std::string_view text) {
    const auto texts = page_texts(page);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// With no scan in the state, the local values read "Measuring…". With no sync snapshot, the synced
// total reads "Not available". The status set in the state is shown as it is.
TEST(StorageView, UntilTheFirstScanTheLocalValuesAreMeasuring) {
    mirn::collab::Document document;
    StorageState state;
    state.sync_status = "Loading synced storage…";
    const auto page = storage_page(state, document);
    EXPECT_EQ(value_after(*page, "Installed apps"), "Measuring…");
    EXPECT_EQ(value_after(*page, "App data"), "Measuring…");
    EXPECT_EQ(value_after(*page, "Cache"), "Measuring…");
    EXPECT_EQ(value_after(*page, "Synced files"), "Not available");
    EXPECT_TRUE(shows(*page, "Loading synced storage…"));
}

TEST(StorageView, TheLargestEightItemsWithEqualSizesInScanOrder) {
    policy::StorageSnapshot snapshot;
    // Sorted by size, the eight are 500 (item1), 500 (item4), 90, 80, 70, 60, 40 and 30. The two
    // equal sizes keep scan order, item1 before item4. item5 (20) and item0 (10) are left out.
    const std::uint64_t sizes[] = {10, 500, 30, 70, 500, 20, 90, 60, 80, 40};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        snapshot.items.push_back(
            {"item" + std::to_string(i), policy::StorageCategory::app_data, sizes[i]});
    }
    std::vector<std::string> names;
    for (const auto& item : largest_items(snapshot)) names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"item1", "item4", "item6", "item8", "item3", "item7",
                                               "item9", "item2"}));

    mirn::collab::Document document;
    StorageState state;
    state.local = LocalStorage{snapshot, std::nullopt};
    const auto page = storage_page(state, document);
    // Each item's row gives the category and then the size.
    EXPECT_EQ(value_after(*page, "item1"), "App data · 500 B");
    EXPECT_FALSE(value_after(*page, "item0").has_value());
    // All items are app data, so the cache card has nothing to clean.
    EXPECT_TRUE(shows(*page, "There is no application cache to clean."));
}

TEST(StorageView, AnUnmeasuredCategoryIsNotAvailableWhateverItsTotal) {
    mirn::collab::Document document;
    StorageState state;
    policy::StorageSnapshot snapshot;
    snapshot.items.push_back({"org.example.App", policy::StorageCategory::installed_apps, 4000});
    // The unmeasured list overrides the summed total. Installed apps reads "Not available" despite
    // its 4000-byte item, while app data, measured and empty, reads 0 B.
    snapshot.unmeasured.push_back(policy::StorageCategory::installed_apps);
    state.local = LocalStorage{snapshot, std::nullopt};
    const auto page = storage_page(state, document);
    EXPECT_EQ(value_after(*page, "Installed apps"), "Not available");
    EXPECT_EQ(value_after(*page, "App data"), "0 B");
}

// An application whose folders could not be read is not listed as holding 0 B: each such item
// says "Not available", after the largest, and so do the categories it leaves without a total.
TEST(StorageView, AnItemNotReadWholeIsNamedWithoutASize) {
    policy::StorageSnapshot snapshot;
    snapshot.items.push_back({"org.example.Open", policy::StorageCategory::installed_apps, 4000});
    // The trailing false marks an item not read whole. largest_items keeps only the one read item,
    // and unreadable_items keeps both Locked entries, one per category.
    snapshot.items.push_back(
        {"org.example.Locked", policy::StorageCategory::installed_apps, 0, false});
    snapshot.items.push_back({"org.example.Locked", policy::StorageCategory::cache, 0, false});
    snapshot.unmeasured = {policy::StorageCategory::installed_apps, policy::StorageCategory::cache};
    EXPECT_EQ(largest_items(snapshot).size(), 1U);
    EXPECT_EQ(unreadable_items(snapshot).size(), 2U);

    mirn::collab::Document document;
    StorageState state;
    state.local = LocalStorage{snapshot, std::nullopt};
    const auto page = storage_page(state, document);
    EXPECT_EQ(value_after(*page, "Installed apps"), "Not available");
    EXPECT_EQ(value_after(*page, "Cache"), "Not available");
    EXPECT_EQ(value_after(*page, "App data"), "0 B");
    const auto texts = page_texts(*page);
    // After the largest item come the unreadable ones in snapshot order, each as its name and then
    // its category with "Not available".
    const auto open = std::ranges::find(texts, "org.example.Open");
    ASSERT_NE(open, texts.end());
    EXPECT_EQ(*(open + 1), "Installed apps · 4.0 kB");
    EXPECT_EQ(*(open + 2), "org.example.Locked");
    EXPECT_EQ(*(open + 3), "Installed apps · Not available");
    EXPECT_EQ(*(open + 4), "org.example.Locked");
    EXPECT_EQ(*(open + 5), "Cache · Not available");
    EXPECT_FALSE(shows(*page, "Installed apps · 0 B"));
}

TEST(StorageView, CacheItemsAreListedByFileName) {
    struct Case {
        std::string path;
        std::string name;
    };
    const Case cases[] = {
        {"/cache/org.example.Mail", "org.example.Mail"},
        {"/cache/", "Cache item"},
        {"/cache/\xff\xfe", "Cache item"},
        {"/cache/caf\xc3\xa9", "caf\xc3\xa9"},
        {"/cache/\xc0\xaf", "Cache item"},
    };
    // The name is the path's last component. An empty last component, and the byte sequences given
    // that are not taken as a name, fall back to "Cache item"; the other two names come through
    // unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(cache_item_name({c.path, 1, policy::EntryKind::directory}), c.name) << c.path;
    }
}

TEST(StorageView, NoItemsAtAll) {
    mirn::collab::Document document;
    StorageState state;
    // An empty LocalStorage and a missing sync snapshot each give their own empty-state text.
    state.local = LocalStorage{};
    const auto page = storage_page(state, document);
    EXPECT_TRUE(shows(*page, "No Mirn application storage was found on this device."));
    EXPECT_TRUE(shows(*page, "Sync storage accounting is not available."));
}

}  // namespace
}  // namespace settings::panes::storage
