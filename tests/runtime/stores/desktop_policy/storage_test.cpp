// Local storage: the scan of the application folders and the cleanup of their caches.
#include "desktop_policy/storage.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

namespace mirn::desktop_policy::storage {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

class StorageTest : public ::testing::Test {
  protected:
    StorageTest() {
        char pattern[] = "/tmp/mirn-storage-XXXXXX";
        root_ = ::mkdtemp(pattern);
        cache_ = root_ / "cache";
        outside_ = root_ / "outside";
        fs::create_directories(cache_);
        write_file(outside_ / "keep.txt", 7);
    }
    ~StorageTest() override { fs::remove_all(root_); }

    CleanupPreview preview() {
        auto made = preview_cache_cleanup(cache_);
        EXPECT_TRUE(made.has_value());
        return made.value_or(CleanupPreview{});
    }
    static std::vector<std::size_t> all(const CleanupPreview& preview) {
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < preview.items.size(); ++i) positions.push_back(i);
        return positions;
    }

    fs::path root_;
    fs::path cache_;
    fs::path outside_;
};

TEST_F(StorageTest, ScansOneItemPerApplicationFolderAndNeverFollowsALink) {
    write_file(root_ / "apps/org.example.Big/bin/app", 3000);
    write_file(root_ / "apps/org.example.Big/share/data", 1000);
    write_file(root_ / "apps/org.example.Small/app", 10);
    write_file(root_ / "data/org.example.Big/state", 500);
    fs::create_directory_symlink(outside_, root_ / "data/org.example.Linked");
    write_file(cache_ / "org.example.Big/thumbs", 250);
    StorageRoots roots{root_ / "apps", root_ / "data", cache_};

    const StorageSnapshot snapshot = scan_storage(roots);
    const std::vector<StorageItem> expected = {
        {"org.example.Big", StorageCategory::installed_apps, 4000},
        {"org.example.Small", StorageCategory::installed_apps, 10},
        {"org.example.Big", StorageCategory::app_data, 500},
        {"org.example.Linked", StorageCategory::app_data, 0},
        {"org.example.Big", StorageCategory::cache, 250},
    };
    EXPECT_EQ(snapshot.items, expected);
    EXPECT_TRUE(snapshot.unmeasured.empty());
    EXPECT_EQ(snapshot.totals(), (std::array<std::uint64_t, 4>{4010, 500, 250, 0}));
}

TEST_F(StorageTest, AMissingRootHoldsNothingAndAnUnreadableOneIsUnmeasured) {
    write_file(root_ / "not-a-folder", 5);
    StorageRoots roots{root_ / "missing", root_ / "not-a-folder", std::nullopt};
    const StorageSnapshot snapshot = scan_storage(roots);
    EXPECT_TRUE(snapshot.items.empty());
    EXPECT_TRUE(snapshot.measured(StorageCategory::installed_apps));
    EXPECT_FALSE(snapshot.measured(StorageCategory::app_data));
    EXPECT_TRUE(snapshot.measured(StorageCategory::cache));
}

TEST_F(StorageTest, ThePreviewListsWhatHoldsBytesLargestFirst) {
    write_file(cache_ / "small/a", 10);
    write_file(cache_ / "large/a", 300);
    write_file(cache_ / "loose-file", 40);
    fs::create_directories(cache_ / "empty/inner");
    const CleanupPreview made = preview();
    ASSERT_EQ(made.items.size(), 3u);
    EXPECT_EQ(made.items[0].path, cache_ / "large");
    EXPECT_EQ(made.items[1].path, cache_ / "loose-file");
    EXPECT_EQ(made.items[1].kind, EntryKind::file);
    EXPECT_EQ(made.items[2].path, cache_ / "small");
    EXPECT_EQ(made.total_size, 350u);
}

TEST_F(StorageTest, OnlyPreviewedItemsGo) {
    write_file(cache_ / "app.one/blob", 100);
    write_file(cache_ / "app.two/blob", 50);
    const CleanupPreview made = preview();
    write_file(cache_ / "app.late/blob", 20);
    write_file(cache_ / "app.one/written-after", 5);

    const std::vector<std::size_t> first{0};
    ASSERT_TRUE(apply_cleanup(made, first).has_value());
    EXPECT_FALSE(fs::exists(cache_ / "app.one"));
    EXPECT_TRUE(fs::exists(cache_ / "app.two/blob"));
    EXPECT_TRUE(fs::exists(cache_ / "app.late/blob"));
}

TEST_F(StorageTest, ALinkInsideTheCacheIsRemovedAsALink) {
    write_file(cache_ / "app.one/blob", 100);
    fs::create_symlink(outside_ / "keep.txt", cache_ / "app.one/points-out");
    fs::create_directory_symlink(outside_, cache_ / "app.one/folder-out");
    const CleanupPreview made = preview();
    ASSERT_TRUE(apply_cleanup(made, all(made)).has_value());
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache_ / "app.one")));
    EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
}

TEST_F(StorageTest, AFolderSwappedForALinkAfterThePreviewIsSkipped) {
    write_file(cache_ / "app.one/blob", 100);
    write_file(cache_ / "app.two/blob", 60);
    const CleanupPreview made = preview();
    fs::remove_all(cache_ / "app.one");
    fs::create_directory_symlink(outside_, cache_ / "app.one");

    auto cleaned = apply_cleanup(made, all(made));
    ASSERT_FALSE(cleaned.has_value());
    EXPECT_EQ(cleaned.error(), "left in place: app.one changed since the preview");
    EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
    EXPECT_TRUE(fs::is_symlink(cache_ / "app.one"));
    EXPECT_FALSE(fs::exists(cache_ / "app.two"));
}

TEST_F(StorageTest, AnItemOutsideTheRootIsNeverTouched) {
    CleanupPreview forged{
        cache_,
        {{outside_ / "keep.txt", 7, EntryKind::file}, {cache_ / "..", 1, EntryKind::directory}},
        8};
    auto cleaned = apply_cleanup(forged, all(forged));
    ASSERT_FALSE(cleaned.has_value());
    EXPECT_TRUE(cleaned.error().find("is outside the cache") != std::string::npos);
    EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
    EXPECT_TRUE(fs::exists(cache_));
}

TEST_F(StorageTest, AMissingCacheRootHasNoPreview) {
    fs::remove_all(cache_);
    EXPECT_FALSE(preview_cache_cleanup(cache_).has_value());
    fs::create_directory_symlink(outside_, cache_);
    EXPECT_FALSE(preview_cache_cleanup(cache_).has_value());
}

TEST_F(StorageTest, DiscoveryNamesTheCacheRootOnlyWhenItIsAFolder) {
    ::setenv("XDG_DATA_HOME", (root_ / "share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ / "xdg-cache").c_str(), 1);
    StorageRoots found = StorageRoots::discover();
    EXPECT_EQ(found.installed_apps, root_ / "share/mirn/apps");
    EXPECT_EQ(found.app_data, root_ / "share/mirn/app-data");
    EXPECT_FALSE(found.cache.has_value());
    fs::create_directories(root_ / "xdg-cache/mirn/apps");
    found = StorageRoots::discover();
    EXPECT_EQ(found.cache, root_ / "xdg-cache/mirn/apps");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace mirn::desktop_policy::storage
