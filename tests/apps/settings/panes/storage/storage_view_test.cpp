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

bool shows(const mirn::toolkit::Widget& page, std::string_view text) {
    const auto texts = page_texts(page);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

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
    EXPECT_EQ(value_after(*page, "item1"), "App data · 500 B");
    EXPECT_FALSE(value_after(*page, "item0").has_value());
    EXPECT_TRUE(shows(*page, "There is no application cache to clean."));
}

TEST(StorageView, AnUnmeasuredCategoryIsNotAvailableWhateverItsTotal) {
    mirn::collab::Document document;
    StorageState state;
    policy::StorageSnapshot snapshot;
    snapshot.items.push_back({"org.example.App", policy::StorageCategory::installed_apps, 4000});
    snapshot.unmeasured.push_back(policy::StorageCategory::installed_apps);
    state.local = LocalStorage{snapshot, std::nullopt};
    const auto page = storage_page(state, document);
    EXPECT_EQ(value_after(*page, "Installed apps"), "Not available");
    EXPECT_EQ(value_after(*page, "App data"), "0 B");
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
    for (const Case& c : cases) {
        EXPECT_EQ(cache_item_name({c.path, 1, policy::EntryKind::directory}), c.name) << c.path;
    }
}

TEST(StorageView, NoItemsAtAll) {
    mirn::collab::Document document;
    StorageState state;
    state.local = LocalStorage{};
    const auto page = storage_page(state, document);
    EXPECT_TRUE(shows(*page, "No Mirn application storage was found on this device."));
    EXPECT_TRUE(shows(*page, "Sync storage accounting is not available."));
}

}  // namespace
}  // namespace settings::panes::storage
