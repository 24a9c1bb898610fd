// The users operations on the machine: the accounts read from passwd and group files of the
// test's own, every change made by a mock of AccountsService on a system bus of the test's own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "os_actions/users/users_backend.hpp"
#include "shared/mock_system_bus.hpp"

namespace {

using mirn::os_actions::Device;

using mirn::secret::SecretString;
using mirn::testing::MockSystemBus;
namespace users = mirn::os_actions::users;

// User objects sit under this path as User plus their uid, as the calls to User1002 and User1003
// below show.
constexpr const char* kAccounts = "org.freedesktop.Accounts";
constexpr const char* kAccountsPath = "/org/freedesktop/Accounts";

// A file that cannot be opened yields an empty string, so a later find on it reports npos.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// MIRN_USER_DATABASE_DIR at a folder of the test's own for as long as it lives.
class UserDatabase {
  public:
    // `mkdtemp` replaces the XXXXXX in the pattern in place and creates the folder. `setenv` with
    // 1 overwrites any value already set.
    UserDatabase() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirn-userdb-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        ::setenv("MIRN_USER_DATABASE_DIR", folder_.c_str(), 1);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~UserDatabase() {
        ::unsetenv("MIRN_USER_DATABASE_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
};

// Dana (1000, administrator), Lee (1001, administrator) and Kim (1002, standard, logging in
// automatically) on a machine whose AccountsService keeps the files.
class AccountsServiceTest : public ::testing::Test {
  protected:
    // Only checks that the bus started. The AccountsService mock waits for `start` so each test
    // can pass its own refusals.
    void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << bus_.error(); }

    // `refusals` is a JSON object mapping a method name to the message it is refused with, spliced
    // in as is. The passwd and group paths put the mock's files in the test's database folder.
    void start(const std::string& refusals = "{}") {
        const std::string parameters =
            R"({"passwd": ")" + (database_.folder() / "passwd").string() + R"(", "group": ")" +
            (database_.folder() / "group").string() + R"(", "refuse": )" + refusals +
            R"(, "users": [
                {"name": "dana", "full_name": "Dana Reyes", "uid": 1000, "administrator": true},
                {"name": "lee", "full_name": "Lee Park", "uid": 1001, "administrator": true},
                {"name": "kim", "full_name": "Kim Ito", "uid": 1002, "automatic_login": true}]})";
        ASSERT_TRUE(
            bus_.start_mock(std::string(MIRN_TEST_FIXTURES) + "/os_actions/accountsservice.py",
                            kAccounts, parameters))
            << bus_.error();
        // The mock may take its bus name before it has written the files it keeps.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits up to 10 s in 10 ms steps. A timeout is not reported here; the list checks that
        // follow then fail.
        while (!std::filesystem::exists(database_.folder() / "group") &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::vector<std::vector<sdbus::Variant>> calls(const std::string& path,
                                                   const std::string& method) {
        return bus_.calls(kAccounts, path, method);
    }
    // A failed listing gives an empty vector, so it shows up as a list mismatch rather than a
    // crash.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        auto listed = users::backend(Device::system).list_users();
        if (listed) {
            for (const auto& account : *listed) out.push_back(account.name);
        }
        return out;
    }

    // Declared before `bus_`, so the environment variable is set before the bus exists, and the
    // bus is torn down before the folder is removed.
    UserDatabase database_;
    MockSystemBus bus_;
};

TEST_F(AccountsServiceTest, TheListComesFromTheFilesWithTheAdministratorsOfTheirGroups) {
    start();
    // The order follows the passwd file, and the administrator flag comes from membership in the
    // group file.
    auto listed = users::backend(Device::system).list_users();
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_EQ(listed->size(), 3U);
    EXPECT_EQ((*listed)[0].name, "dana");
    EXPECT_EQ((*listed)[0].full_name, "Dana Reyes");
    EXPECT_TRUE((*listed)[1].administrator);
    EXPECT_EQ((*listed)[2].uid, 1002U);
    EXPECT_FALSE((*listed)[2].administrator);
    EXPECT_EQ(users::backend(Device::system).automatic_login("kim"), true);
    EXPECT_EQ(users::backend(Device::system).automatic_login("lee"), false);
    // A page showing the list follows the files it came from.
    EXPECT_EQ(users::backend(Device::system).account_files(),
              (std::vector<std::filesystem::path>{database_.folder() / "passwd",
                                                  database_.folder() / "group"}));
}

TEST_F(AccountsServiceTest, EveryChangeReachesTheServiceWithItsArguments) {
    start();
    ASSERT_TRUE(users::backend(Device::system).create_user("ana", "Ana Lima", false));
    auto created = calls(kAccountsPath, "CreateUser");
    ASSERT_EQ(created.size(), 1U);
    EXPECT_EQ(created[0][0].get<std::string>(), "ana");
    EXPECT_EQ(created[0][1].get<std::string>(), "Ana Lima");
    // The account type is 0 here for a standard account; `set_role(true)` below sends 1.
    EXPECT_EQ(created[0][2].get<std::int32_t>(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"dana", "lee", "kim", "ana"}));

    // The password travels only as the hash the passwd database keeps.
    ASSERT_TRUE(
        users::backend(Device::system).set_password("ana", SecretString("correct horse battery")));
    // The new account got uid 1003, one past the highest existing uid 1002, which gives this
    // object path.
    auto password = calls("/org/freedesktop/Accounts/User1003", "SetPassword");
    ASSERT_EQ(password.size(), 1U);
    const std::string hash = password[0][0].get<std::string>();
    // A hash in crypt format starts with "$"; the plain password must not appear in it.
    EXPECT_TRUE(hash.starts_with("$")) << hash;
    EXPECT_EQ(hash.find("correct horse"), std::string::npos);

    ASSERT_TRUE(users::backend(Device::system).set_role("kim", true));
    auto role = calls("/org/freedesktop/Accounts/User1002", "SetAccountType");
    ASSERT_EQ(role.size(), 1U);
    EXPECT_EQ(role[0][0].get<std::int32_t>(), 1);
    // Promotion is visible in the group file the mock rewrote.
    EXPECT_NE(read_file(database_.folder() / "group").find("kim"), std::string::npos);

    // Giving automatic login to one account takes it away from the account that held it.
    ASSERT_TRUE(users::backend(Device::system).set_automatic_login("lee", true));
    EXPECT_EQ(users::backend(Device::system).automatic_login("lee"), true);
    EXPECT_EQ(users::backend(Device::system).automatic_login("kim"), false);

    ASSERT_TRUE(users::backend(Device::system).delete_user("kim", 1002, true));
    auto deleted = calls(kAccountsPath, "DeleteUser");
    ASSERT_EQ(deleted.size(), 1U);
    // The uid travels as a 64-bit integer, followed by the flag for removing the account's files.
    EXPECT_EQ(deleted[0][0].get<std::int64_t>(), 1002);
    EXPECT_TRUE(deleted[0][1].get<bool>());
    EXPECT_EQ(names(), (std::vector<std::string>{"dana", "lee", "ana"}));
}

TEST_F(AccountsServiceTest, RefusalsAreShownInTheirOwnWordsAndChangeNothing) {
    start(R"({"SetAutomaticLogin": "Automatic login is managed by the administrator"})");
    struct Case {
        const char* name;
        std::function<std::expected<void, mirn::os_actions::Error>()> change;
        std::string error;
    };
    // Service refusals carry the service's own message after "AccountsService reported: ". The uid
    // mismatch (2002 against 1002) is caught before any call, as the empty DeleteUser record below
    // confirms.
    const Case cases[] = {
        {"the service refuses",
         [] { return users::backend(Device::system).set_automatic_login("lee", true); },
         "AccountsService reported: Automatic login is managed by the administrator"},
        {"the name is taken",
         [] { return users::backend(Device::system).create_user("kim", "Kim Again", false); },
         "AccountsService reported: A user with name 'kim' already exists"},
        {"the account was replaced since it was listed",
         [] { return users::backend(Device::system).delete_user("kim", 2002, false); },
         "user \"kim\" changed; refresh and try again"},
        {"an unknown account",
         [] { return users::backend(Device::system).set_role("ghost", true); },
         "AccountsService reported: Failed to look up user with name 'ghost'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answered = c.change();
        ASSERT_FALSE(answered);
        EXPECT_EQ(answered.error().message, c.error);
    }
    EXPECT_TRUE(calls(kAccountsPath, "DeleteUser").empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"dana", "lee", "kim"}));
}

// Once the other administrator is demoted, one administrator remains. Both demoting and deleting
// that account are refused before any call reaches the service.
TEST_F(AccountsServiceTest, TheLastAdministratorKeepsTheRole) {
    start();
    ASSERT_TRUE(users::backend(Device::system).set_role("lee", false));
    auto demoted = users::backend(Device::system).set_role("dana", false);
    ASSERT_FALSE(demoted);
    EXPECT_EQ(demoted.error().message, "at least one administrator must remain");
    auto removed = users::backend(Device::system).delete_user("dana", 1000, false);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().message, "the last administrator cannot be removed");
    EXPECT_EQ(calls("/org/freedesktop/Accounts/User1000", "SetAccountType").size(), 0U);
}

// Only a passwd file exists and no AccountsService runs: the list is still read from the file, but
// every change fails.
TEST(AccountsServiceMissing, ChangesSayTheServiceIsNotRunningAndTheListStillShows) {
    UserDatabase database;
    std::ofstream(database.folder() / "passwd") << "kim:x:1002:1002:Kim Ito:/home/kim:/bin/bash\n";
    MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    auto listed = users::backend(Device::system).list_users();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1U);
    // All four calls run while the initializer list is built, before the loop checks any answer.
    for (auto answer : {users::backend(Device::system).create_user("ana", "Ana", false),
                        users::backend(Device::system).set_role("kim", true),
                        users::backend(Device::system).set_automatic_login("kim", true),
                        users::backend(Device::system).delete_user("kim", 1002, false)}) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message, "AccountsService is not running on this system");
    }
    auto automatic = users::backend(Device::system).automatic_login("kim");
    ASSERT_FALSE(automatic);
    EXPECT_EQ(automatic.error().message, "AccountsService is not running on this system");
}

}  // namespace
