/*
 * Tests how the timezone and the regular user accounts are read from files passed by path. Each
 * case therefore builds its own timezone file, localtime link, passwd and group under a scratch
 * folder instead of using the machine's.
 */
#include "sim_device/system_facts.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "sim_device/scoped_state.hpp"

namespace {

// The timezone file wins when it holds text after trimming. Otherwise the zone is the part of the
// link target after zoneinfo/, even for a relative target; a target without zoneinfo gives no
// zone.
TEST(SystemFacts, TimezoneFromTheFileThenTheLink) {
    struct Case {
        const char* name;
        std::optional<std::string> timezone_file;
        std::optional<std::string> link_target;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"file wins", "  Europe/Paris\n", "/usr/share/zoneinfo/Asia/Tokyo", "Europe/Paris"},
        {"blank file falls to the link", " \n", "/usr/share/zoneinfo/America/New_York",
         "America/New_York"},
        {"no file", std::nullopt, "../usr/share/zoneinfo/Europe/Berlin", "Europe/Berlin"},
        {"link without zoneinfo", std::nullopt, "/etc/elsewhere/UTC", std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scratch folder per case, so no file or link from an earlier case remains.
        mirn::sim_device::ScopedDeviceState scratch;
        const auto file = scratch.folder() / "timezone";
        const auto link = scratch.folder() / "localtime";
        if (c.timezone_file) std::ofstream(file) << *c.timezone_file;
        if (c.link_target) std::filesystem::create_symlink(*c.link_target, link);
        EXPECT_EQ(mirn::sim_device::system_timezone(file, link), c.expected);
    }
}

// Of the seven lines, only the accounts with uid 1000 and 1001 come back, in file order. Root, the
// uid-999 and uid-60000 accounts, the /bin/false account and the line with a malformed uid are all
// dropped.
TEST(SystemFacts, RegularAccountsWithTheirAdministrators) {
    mirn::sim_device::ScopedDeviceState scratch;
    const auto passwd = scratch.folder() / "passwd";
    const auto group = scratch.folder() / "group";
    std::ofstream(passwd) << "root:x:0:0:root:/root:/bin/bash\n"
                             "dana:x:1000:1000:Dana Reyes,Room 4,,:/home/dana:/bin/bash\n"
                             "svc:x:999:999::/var/svc:/usr/sbin/nologin\n"
                             "kim:x:1001:1001::/home/kim:/bin/zsh\n"
                             "locked:x:1002:1002::/home/locked:/bin/false\n"
                             "big:x:60000:60000::/home/big:/bin/bash\n"
                             "odd:x:10x1:1:::/bin/sh\n";
    std::ofstream(group) << "wheel:x:10:kim\nsudo:x:27:\ndana:x:1000:\n";

    const auto users = mirn::sim_device::system_users(passwd, group);

    ASSERT_EQ(users.size(), 2U);
    EXPECT_EQ(users[0].name, "dana");
    // The full name is the comment field up to its first comma.
    EXPECT_EQ(users[0].full_name, "Dana Reyes");
    EXPECT_FALSE(users[0].administrator);
    EXPECT_EQ(users[1].name, "kim");
    // With an empty comment field, the full name falls back to the login.
    EXPECT_EQ(users[1].full_name, "kim");
    EXPECT_EQ(users[1].uid, 1001U);
    // Only the wheel line lists this login, and the account is expected to count as an
    // administrator.
    EXPECT_TRUE(users[1].administrator);
}

}  // namespace
