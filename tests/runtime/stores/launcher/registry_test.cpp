/*
 * Tests how installed packages are found across data folders, each searched at mirn/packages/<id>.
 * The Folders fixture makes a unique folder under /tmp, and install() lays out package folders
 * with a manifest beneath named data folders inside it. list_installed_in is given those folders
 * in order, while list_installed takes them from XDG_DATA_HOME followed by XDG_DATA_DIRS. Display
 * names derived from ids are checked on their own.
 */
#include "launcher/registry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mirn::launcher::registry {
namespace {

namespace fs = std::filesystem;

class Folders : public ::testing::Test {
  protected:
    Folders() {
        char pattern[] = "/tmp/mirn-launcher-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    // Owner permissions go back on the packages folder that one test locks, because remove_all
    // could not otherwise enter it as a non-root user.
    ~Folders() override {
        std::error_code ignored;
        fs::permissions(root_ / "locked/mirn/packages", fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }

    // A package folder with a manifest under data folder `data`.
    fs::path install(const std::string& data, const std::string& id) {
        const fs::path folder = root_ / data / "mirn/packages" / id;
        fs::create_directories(folder);
        std::ofstream(folder / "manifest.json") << R"({"id":")" << id << R"(","kind":"app"})";
        return folder;
    }

    fs::path root_;
};

// Home comes first in dirs, so its Chat wins over the system copy. The result is sorted by id, com
// before org, not by install or folder order.
TEST_F(Folders, TheFirstFolderOfAnIdWinsAndPackagesComeInIdOrder) {
    const fs::path own_chat = install("home", "org.example.Chat");
    install("system", "org.example.Chat");
    const fs::path editor = install("system", "org.example.Editor");
    const fs::path atlas = install("home", "com.example.Atlas");
    const std::vector<fs::path> dirs{root_ / "home", root_ / "system"};
    const std::vector<InstalledPackage> expected{
        {"com.example.Atlas", atlas},
        {"org.example.Chat", own_chat},
        {"org.example.Editor", editor},
    };
    EXPECT_EQ(list_installed_in(dirs), expected);
}

TEST_F(Folders, WhatIsNoPackageIsSkipped) {
    install("home", "org.example.Kept");
    // A folder without a manifest, a manifest that is a folder, a plain file, a hidden folder.
    fs::create_directories(root_ / "home/mirn/packages/org.example.Empty");
    fs::create_directories(root_ / "home/mirn/packages/org.example.Odd/manifest.json");
    std::ofstream(root_ / "home/mirn/packages/org.example.File") << "{}";
    install("home", ".partial");
    // A data folder whose package folder is a file, and one that does not exist.
    fs::create_directories(root_ / "broken/mirn");
    std::ofstream(root_ / "broken/mirn/packages") << "";
    // A broken data folder and a missing one sit before and after home. Neither stops the listing,
    // and only the one real package is returned.
    const std::vector<fs::path> dirs{root_ / "broken", root_ / "home", root_ / "missing"};
    const std::vector<InstalledPackage> listed = list_installed_in(dirs);
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0].id, "org.example.Kept");
}

TEST_F(Folders, AFolderThatCannotBeReadIsSkipped) {
    // Root ignores permission bits, so the locked folder would still be read and could not be
    // shown skipped.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    install("locked", "org.example.Hidden");
    const fs::path other = install("open", "org.example.Seen");
    fs::permissions(root_ / "locked/mirn/packages", fs::perms::none);
    const std::vector<fs::path> dirs{root_ / "locked", root_ / "open"};
    EXPECT_EQ(list_installed_in(dirs),
              (std::vector<InstalledPackage>{{"org.example.Seen", other}}));
}

TEST_F(Folders, TheListingReadsTheDataHomeBeforeTheDataDirs) {
    const fs::path own = install("home", "org.example.Chat");
    install("system", "org.example.Chat");
    const fs::path shared = install("shared", "org.example.Maps");
    const std::string home = (root_ / "home").string();
    const std::string dirs = (root_ / "system").string() + ":" + (root_ / "shared").string();
    const char* old_home = std::getenv("XDG_DATA_HOME");
    const char* old_dirs = std::getenv("XDG_DATA_DIRS");
    // The old values are copied because setenv may overwrite the string getenv returned. They are
    // restored right after the call and before any expectation, so later tests see the environment
    // as it was.
    const std::string saved_home = old_home ? old_home : "";
    const std::string saved_dirs = old_dirs ? old_dirs : "";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
    const std::vector<InstalledPackage> listed = list_installed();
    old_home ? ::setenv("XDG_DATA_HOME", saved_home.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    old_dirs ? ::setenv("XDG_DATA_DIRS", saved_dirs.c_str(), 1) : ::unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(listed, (std::vector<InstalledPackage>{{"org.example.Chat", own},
                                                     {"org.example.Maps", shared}}));
}

TEST(DisplayName, IsTheTextAfterTheLastDot) {
    struct Case {
        const char* id;
        const char* name;
    };
    // A trailing dot leaves nothing after it, so the whole id is the name. A leading dot yields
    // the rest, and an empty id gives an empty name.
    const Case cases[] = {
        {"org.example.Chat", "Chat"}, {"Chat", "Chat"}, {"org.example.", "org.example."},
        {".hidden", "hidden"},        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(display_name_for_package_id(c.id), c.name) << c.id;
}

}  // namespace
}  // namespace mirn::launcher::registry
