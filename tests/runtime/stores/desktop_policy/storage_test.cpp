// Local storage: the scan of the application folders and the cleanup of their caches.
#include "desktop_policy/storage.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mirn::desktop_policy::storage {
namespace {

namespace fs = std::filesystem;

// The file is filled with exactly the given number of bytes, so every expected size in these tests
// is a plain sum of those counts.
void write_file(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// cache_ is the folder that is previewed and cleaned. outside_ holds a 7-byte keep.txt that tests
// link to, to show that links are never followed out of the tree.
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

    // An EXPECT is used because gtest's ASSERT cannot be used in a function that returns a value.
    // A failed preview is recorded, and an empty preview is returned so the test can carry on.
    CleanupPreview preview() {
        auto made = preview_cache_cleanup(cache_);
        EXPECT_TRUE(made.has_value());
        return made.value_or(CleanupPreview{});
    }
    // Gives every index of the preview, so the whole cleanup can be applied.
    static std::vector<std::size_t> all(const CleanupPreview& preview) {
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < preview.items.size(); ++i) positions.push_back(i);
        return positions;
    }

    fs::path root_;
    fs::path cache_;
    fs::path outside_;
};

// Each direct child folder of a root becomes one item holding the bytes beneath it, so Big counts
// 3000 + 1000 = 4000. The linked folder is listed with size 0, so the 7 bytes it points at are
// never counted.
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
    // Installed apps total 4000 + 10 = 4010. The fourth slot is filled by no item here, so it is
    // zero.
    EXPECT_EQ(snapshot.totals(), (std::array<std::uint64_t, 4>{4010, 500, 250, 0}));
}

TEST_F(StorageTest, AMissingRootHoldsNothingAndAnUnreadableOneIsUnmeasured) {
    write_file(root_ / "not-a-folder", 5);
    // The apps root does not exist, the data root is a plain file, and no cache root is given.
    StorageRoots roots{root_ / "missing", root_ / "not-a-folder", std::nullopt};
    const StorageSnapshot snapshot = scan_storage(roots);
    EXPECT_TRUE(snapshot.items.empty());
    // A root that does not exist is measured and holds nothing, whereas a root that is a file
    // cannot be read and leaves its category unmeasured.
    EXPECT_TRUE(snapshot.measured(StorageCategory::installed_apps));
    EXPECT_FALSE(snapshot.measured(StorageCategory::app_data));
    EXPECT_TRUE(snapshot.measured(StorageCategory::cache));
}

// The scan as a user who may not read every folder: root reads them all, so under root it runs
// in a child that has given root up. The child writes back each item ("name category size
// whole") and then each unmeasured category.
StorageSnapshot scan_as_another_user(const StorageRoots& roots) {
    int ends[2];
    // If no pipe can be made, an empty snapshot comes back and the caller's comparison fails.
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The group is changed before the user, because once the user is no longer root the group
        // can no longer be changed. Exit code 2 marks a failed switch and exit code 3 a short
        // write.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const StorageSnapshot snapshot = scan_storage(roots);
        std::string text;
        for (const StorageItem& item : snapshot.items) {
            text += item.name + " " + std::to_string(static_cast<int>(item.category)) + " " +
                    std::to_string(item.size) + " " + (item.whole ? "1" : "0") + "\n";
        }
        for (StorageCategory category : snapshot.unmeasured) {
            text += "- " + std::to_string(static_cast<int>(category)) + "\n";
        }
        const bool written =
            ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(ends[1]);
    // The write end was closed just above, so this loop sees end of file when the child exits. If
    // the parent kept its own copy open, the loop would never end.
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed switch or a short write in the child shows up here as a non-zero exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    StorageSnapshot snapshot;
    std::istringstream lines(text);
    // A line whose first field is "-" carries only an unmeasured category. Any other line carries
    // name, category, size and whole flag. Since >> splits on whitespace, names must contain no
    // spaces.
    for (std::string name; lines >> name;) {
        int category = 0;
        lines >> category;
        if (name == "-") {
            snapshot.unmeasured.push_back(static_cast<StorageCategory>(category));
            continue;
        }
        std::uint64_t size = 0;
        int whole = 0;
        lines >> size >> whole;
        snapshot.items.push_back({name, static_cast<StorageCategory>(category), size, whole == 1});
    }
    return snapshot;
}

// A folder this user may not read is not counted as holding nothing: its item is marked as not
// read whole, and its category has no total. A folder nested too deep to be walked is the same.
TEST_F(StorageTest, AFolderThatCannotBeReadLeavesItsItemAndCategoryUnmeasured) {
    write_file(root_ / "apps/org.example.Open/app", 3000);
    write_file(root_ / "apps/org.example.Locked/app", 1'000'000);
    write_file(root_ / "data/org.example.Partly/state", 500);
    write_file(root_ / "data/org.example.Partly/locked/state", 2'000'000);
    fs::path deep = root_ / "cache-root/org.example.Deep";
    // This builds 260 nested "d" folders under the Deep item. The scan reports this item as not
    // read whole and does not count the 10-byte tile, so this depth goes beyond what the scan
    // walks.
    for (int level = 0; level < 260; ++level) deep /= "d";
    write_file(deep / "tile", 10);
    // Everything else may be read by anyone, whatever the umask.
    const fs::perms readable = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    // Everything is made 0755 first so that the unprivileged child can enter every folder except
    // the two that are locked below.
    fs::permissions(root_, readable);
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        fs::permissions(entry.path(), readable);
    }
    // The locks are set only after the recursive pass, because that pass could not enter these
    // folders once they are locked.
    fs::permissions(root_ / "apps/org.example.Locked", fs::perms::none);
    fs::permissions(root_ / "data/org.example.Partly/locked", fs::perms::none);
    const StorageRoots roots{root_ / "apps", root_ / "data", root_ / "cache-root"};

    const StorageSnapshot snapshot = scan_as_another_user(roots);
    // Access is given back right after the scan so that the destructor's remove_all can list and
    // delete what is inside.
    fs::permissions(root_ / "apps/org.example.Locked", fs::perms::owner_all);
    fs::permissions(root_ / "data/org.example.Partly/locked", fs::perms::owner_all);
    // Locked contributes nothing. Partly counts only its readable 500 bytes, not the 2,000,000 in
    // its locked subfolder. All three categories end up unmeasured.
    const std::vector<StorageItem> expected = {
        {"org.example.Locked", StorageCategory::installed_apps, 0, false},
        {"org.example.Open", StorageCategory::installed_apps, 3000, true},
        {"org.example.Partly", StorageCategory::app_data, 500, false},
        {"org.example.Deep", StorageCategory::cache, 0, false},
    };
    EXPECT_EQ(snapshot.items, expected);
    EXPECT_EQ(snapshot.unmeasured,
              (std::vector<StorageCategory>{StorageCategory::installed_apps,
                                            StorageCategory::app_data, StorageCategory::cache}));
}

// large (300), loose-file (40) and small (10) hold bytes and are listed largest first. The empty
// folder holds only an empty subfolder, so it is left out. The total is 300 + 40 + 10 = 350.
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
    // app.one (100 bytes) sorts before app.two (50 bytes), so index 0 below is app.one.
    const CleanupPreview made = preview();
    write_file(cache_ / "app.late/blob", 20);
    write_file(cache_ / "app.one/written-after", 5);

    const std::vector<std::size_t> first{0};
    // app.late was made after the preview and stays. app.one goes whole, including the file
    // written into it after the preview.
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
    // symlink_status looks at the path itself, so this shows app.one is gone entirely and did not
    // become a dangling link. keep.txt surviving shows that neither link was followed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache_ / "app.one")));
    EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
}

TEST_F(StorageTest, AFolderSwappedForALinkAfterThePreviewIsSkipped) {
    write_file(cache_ / "app.one/blob", 100);
    write_file(cache_ / "app.two/blob", 60);
    const CleanupPreview made = preview();
    fs::remove_all(cache_ / "app.one");
    fs::create_directory_symlink(outside_, cache_ / "app.one");

    // The one changed item is left alone and reported by its name relative to the cache, while
    // app.two is still removed.
    auto cleaned = apply_cleanup(made, all(made));
    ASSERT_FALSE(cleaned.has_value());
    EXPECT_EQ(cleaned.error(), "left in place: app.one changed since the preview");
    EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
    EXPECT_TRUE(fs::is_symlink(cache_ / "app.one"));
    EXPECT_FALSE(fs::exists(cache_ / "app.two"));
}

TEST_F(StorageTest, AnItemOutsideTheRootIsNeverTouched) {
    // A forged preview that was not made by preview_cache_cleanup: keep.txt lies outside the
    // cache, and cache_/".." names the parent of the cache even though its spelling begins with
    // the cache path.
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

// A cache root that is missing, and one that is a link to a folder, both give no preview.
TEST_F(StorageTest, AMissingCacheRootHasNoPreview) {
    fs::remove_all(cache_);
    EXPECT_FALSE(preview_cache_cleanup(cache_).has_value());
    fs::create_directory_symlink(outside_, cache_);
    EXPECT_FALSE(preview_cache_cleanup(cache_).has_value());
}

// The installed and data paths come from XDG_DATA_HOME even though those folders do not exist. The
// cache is named only once XDG_CACHE_HOME/mirn/apps is an existing folder. The EXPECTs do not
// abort the test, so the unsetenv calls at the end always run.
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
