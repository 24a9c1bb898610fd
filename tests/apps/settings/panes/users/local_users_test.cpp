// Where the Users section's accounts come from: the rows the device is seeded with from the
// system files, and the list the pane and the catalogue read from the device.

#include "panes/users/local_users.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "sim_device/scoped_state.hpp"
#include "sim_device/system_facts.hpp"
#include "users_harness.hpp"

namespace settings::testing {
namespace {

using panes::users::load_local_users;
using panes::users::LocalUser;

// Each case writes one passwd line, and any group text, into a scratch folder and compares the
// single account that system_users derives, or expects none. Together the cases fix the rules: the
// uid is numeric and from 1000 to 59999 inclusive, the shell is neither nologin nor false, and all
// seven fields are present. The full name is the comment's first comma field, trimmed, or the
// login name when that is empty. Administrator is set only for a listed member of wheel or sudo,
// never for an account whose primary group it merely is.
TEST(SystemUsers, OnlyRegularLoginAccountsWithTheirNamesAndRoles) {
    struct Case {
        const char* name;
        std::string passwd_line;
        std::string group;
        std::optional<mirn::sim_device::SystemUser> expected;
    };
    const Case cases[] = {
        {"uid 999", "svc:x:999:999::/home/svc:/bin/bash", "", std::nullopt},
        {"uid 60000", "big:x:60000:60000::/home/big:/bin/bash", "", std::nullopt},
        {"uid 1000", "ana:x:1000:1000::/home/ana:/bin/bash", "", {{"ana", "ana", 1000, false}}},
        {"uid 59999", "top:x:59999:1::/home/top:/bin/sh", "", {{"top", "top", 59999, false}}},
        {"non-numeric uid", "odd:x:10x1:1::/home/odd:/bin/sh", "", std::nullopt},
        {"nologin shell", "nol:x:1001:1::/home/nol:/usr/sbin/nologin", "", std::nullopt},
        {"false shell", "fal:x:1001:1::/home/fal:/bin/false", "", std::nullopt},
        {"six fields", "six:x:1001:1::/home/six", "", std::nullopt},
        {"name and room",
         "dana:x:1000:1000: Dana Reyes ,Room 4,,:/home/dana:/bin/bash",
         "",
         {{"dana", "Dana Reyes", 1000, false}}},
        {"empty comment", "kim:x:1002:1002::/home/kim:/bin/zsh", "", {{"kim", "kim", 1002, false}}},
        {"comment of commas",
         "lee:x:1003:1003:,,,:/home/lee:/bin/bash",
         "",
         {{"lee", "lee", 1003, false}}},
        {"wheel member",
         "kim:x:1002:10::/home/kim:/bin/zsh",
         "wheel:x:10:ana,kim\n",
         {{"kim", "kim", 1002, true}}},
        {"sudo member",
         "kim:x:1002:27::/home/kim:/bin/zsh",
         "sudo:x:27:kim\n",
         {{"kim", "kim", 1002, true}}},
        {"wheel only as primary group",
         "kim:x:1002:10::/home/kim:/bin/zsh",
         "wheel:x:10:\n",
         {{"kim", "kim", 1002, false}}},
        {"another group's member",
         "kim:x:1002:5::/home/kim:/bin/zsh",
         "adm:x:5:kim\n",
         {{"kim", "kim", 1002, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so each case gets a fresh scratch folder.
        mirn::sim_device::ScopedDeviceState scratch;
        const auto passwd = scratch.folder() / "passwd";
        const auto group = scratch.folder() / "group";
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before system_users reads it.
        std::ofstream(passwd) << c.passwd_line << "\n";
        std::ofstream(group) << c.group;
        const auto users = mirn::sim_device::system_users(passwd, group);
        if (!c.expected) {
            EXPECT_TRUE(users.empty());
            continue;
        }
        // ASSERT ends the case here, so users[0] is never read from an empty list.
        ASSERT_EQ(users.size(), 1U);
        EXPECT_EQ(users[0].name, c.expected->name);
        EXPECT_EQ(users[0].full_name, c.expected->full_name);
        EXPECT_EQ(users[0].uid, c.expected->uid);
        EXPECT_EQ(users[0].administrator, c.expected->administrator);
    }
}

// A missing passwd file gives no accounts, even though a readable file is passed as the group
// file. A missing group file still lists the account, only not as administrator.
TEST(SystemUsers, UnreadableFilesGiveNoAccountsOrNoAdministrators) {
    mirn::sim_device::ScopedDeviceState scratch;
    const auto passwd = scratch.folder() / "passwd";
    std::ofstream(passwd) << "kim:x:1002:10::/home/kim:/bin/zsh\n";
    EXPECT_TRUE(mirn::sim_device::system_users(scratch.folder() / "none", passwd).empty());
    const auto users = mirn::sim_device::system_users(passwd, scratch.folder() / "none");
    ASSERT_EQ(users.size(), 1U);
    EXPECT_FALSE(users[0].administrator);
}

class LocalUsers : public ::testing::Test {
  protected:
    mirn::sim_device::ScopedDeviceState device_;
};

// USER names lee and kim is passed as the automatic-login account, so lee alone is marked current
// and kim alone automatic login. The list keeps the device's account order rather than sorting it.
TEST_F(LocalUsers, ListsTheDeviceInOrderWithTheSignedInAndAutomaticLoginMarks) {
    ScopedUser user("lee");
    set_device_users(three_accounts(), "kim");
    const std::vector<LocalUser> expected = {
        {"dana", "Dana Reyes", 1000, true, false, false},
        {"lee", "Lee Park", 1001, true, true, false},
        {"kim", "Kim Ito", 1002, false, false, true},
    };
    EXPECT_EQ(load_local_users(), expected);
}

// With USER unset, no login name can match, so every entry's current mark stays false.
TEST_F(LocalUsers, WithoutUserNoAccountIsTheSignedInOne) {
    ScopedUser user(nullptr);
    set_device_users(three_accounts());
    for (const LocalUser& u : load_local_users()) EXPECT_FALSE(u.current) << u.username;
}

TEST_F(LocalUsers, AnUnreadableUsersSectionListsNothing) {
    ScopedUser user("dana");
    (void)mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        // Accounts given as a string instead of a list make the section unreadable, and loading
        // then gives an empty list rather than partial rows.
        doc["users"] = {{"accounts", "not a list"}, {"automatic_login", nullptr}};
        return true;
    });
    EXPECT_TRUE(load_local_users().empty());
}

}  // namespace
}  // namespace settings::testing
