/*
 * Checks that open gives each application identifier its own folder under XDG_STATE_HOME with
 * owner-only permissions, refuses identifiers that are not reverse domain names, and reports a
 * plain file standing where the folder should be. Each test points XDG_STATE_HOME into a temporary
 * folder of its own, emptied before and after the test.
 */
#include "ui/persist/open.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace mirn::ui::persist {
namespace {

class PersistOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs and separate tests out of each
        // other's folders.
        root_ = std::filesystem::temp_directory_path() /
                ("mirn-persist-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Cleared first so that a folder left by a crashed run can't be found where open should
        // create one.
        std::filesystem::remove_all(root_);
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_STATE_HOME");
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
};

TEST_F(PersistOpen, CreatesAPrivateFolderPerApplication) {
    const auto store = open("io.mirn.settings");
    ASSERT_TRUE(store.has_value()) << store.error();
    EXPECT_EQ(store->directory, root_ / "state" / "io.mirn.settings");
    struct stat st {};
    ASSERT_EQ(::stat(store->directory.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits; 0700 is read, write and search for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700U);
    // Opening again finds the same folder.
    EXPECT_EQ(open("io.mirn.settings")->directory, store->directory);
}

TEST_F(PersistOpen, RefusesIdentifiersThatAreNotReverseDomainNames) {
    // Each identifier breaks one rule: empty, a single label, a path climb, a slash, an empty
    // label, a leading or trailing dot, a space.
    for (const char* id : {"", "settings", "../etc", "io/../x", "io.mirn..x", ".io.mirn",
                           "io.mirn.", "io mirn.settings", "io.mirn/settings"}) {
        SCOPED_TRACE(id);
        const auto store = open(id);
        ASSERT_FALSE(store.has_value());
        EXPECT_NE(store.error().find("not an application identifier"), std::string::npos);
    }
    // The "../etc" case must not have made a folder beside the state folder.
    EXPECT_FALSE(std::filesystem::exists(root_ / "etc"));
}

TEST_F(PersistOpen, ReportsAFileWhereTheFolderShouldBe) {
    std::filesystem::create_directories(root_ / "state");
    { std::ofstream(root_ / "state" / "io.mirn.settings") << "x"; }
    const auto store = open("io.mirn.settings");
    ASSERT_FALSE(store.has_value());
    EXPECT_NE(store.error().find("not a folder"), std::string::npos);
}

}  // namespace
}  // namespace mirn::ui::persist
