// The default account backend on the simulated device: the login-name rule before any change,
// and an account whose password is refused is not left behind.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "panes/users/user_account_backend.hpp"
#include "sim_device/scoped_state.hpp"
#include "users_harness.hpp"

namespace settings::testing {
namespace {

using mirn::secret::SecretString;
using panes::users::DeviceUserAccounts;

// SetUp seeds the three accounts once all members exist; user_ sets USER to dana before device_
// and accounts_ are built. document() returns the device file's raw bytes, so a test can compare
// it whole or parse it.
class DeviceAccounts : public ::testing::Test {
  protected:
    void SetUp() override { set_device_users(three_accounts()); }
    std::string document() const {
        std::ifstream in(device_.path(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    ScopedUser user_{"dana"};
    mirn::sim_device::ScopedDeviceState device_;
    DeviceUserAccounts accounts_;
};

// A five-character password is refused with the device's message and the users section stays as it
// was, so the same name then succeeds. The new account is appended fourth with uid 1003, the next
// after 1002, as a standard user with a password set.
TEST_F(DeviceAccounts, ARefusedPasswordLeavesNoAccountAndTheNameFreeForTheNextTry) {
    const std::string before = document();
    auto refused = accounts_.create_user("ana", "Ana Diaz", SecretString("short"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the password must be at least 10 characters");
    EXPECT_EQ(mirn::sim_device::Json::parse(document())["users"],
              mirn::sim_device::Json::parse(before)["users"]);

    ASSERT_TRUE(accounts_.create_user("ana", "Ana Diaz", SecretString("long enough pw")));
    const auto users = mirn::sim_device::Json::parse(document())["users"]["accounts"];
    ASSERT_EQ(users.size(), 4U);
    EXPECT_EQ(users[3]["name"], "ana");
    EXPECT_EQ(users[3]["uid"], 1003);
    EXPECT_EQ(users[3]["administrator"], false);
    EXPECT_EQ(users[3]["password_set"], true);
}

// "Kim" breaks the login-name rule through its capital letter. All four calls return the same
// refusal and the file's bytes stay identical, so nothing was written to the device.
TEST_F(DeviceAccounts, ANameThatIsNotALoginNameIsRefusedBeforeTheDeviceIsAsked) {
    const std::string before = document();
    const std::string refusal =
        "\"Kim\" is not a valid user name: use up to 32 lower-case letters, digits, '-' or '_', "
        "starting with a letter";
    EXPECT_EQ(accounts_.set_role("Kim", true), std::unexpected(refusal));
    EXPECT_EQ(accounts_.set_automatic_login("Kim", true), std::unexpected(refusal));
    EXPECT_EQ(accounts_.delete_user({.username = "Kim", .uid = 1002}, true),
              std::unexpected(refusal));
    EXPECT_EQ(accounts_.create_user("Kim", "", SecretString("long enough pw")),
              std::unexpected(refusal));
    EXPECT_EQ(document(), before);
}

TEST_F(DeviceAccounts, ChangesReachTheDevice) {
    ASSERT_TRUE(accounts_.set_role("kim", true));
    ASSERT_TRUE(accounts_.set_automatic_login("kim", true));
    // Removing lee leaves dana and kim, which is why kim is now at index 1.
    ASSERT_TRUE(accounts_.delete_user({.username = "lee", .uid = 1001}, false));
    const auto users = mirn::sim_device::Json::parse(document())["users"];
    EXPECT_EQ(users["automatic_login"], "kim");
    ASSERT_EQ(users["accounts"].size(), 2U);
    EXPECT_EQ(users["accounts"][1]["administrator"], true);
    // The uid 4242 does not match kim's 1002, so the removal is refused as a changed account.
    auto refused = accounts_.delete_user({.username = "kim", .uid = 4242}, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "user \"kim\" changed; refresh and try again");
}

}  // namespace
}  // namespace settings::testing
