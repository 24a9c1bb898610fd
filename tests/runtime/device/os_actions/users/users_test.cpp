/*
 * Checks the user-account operations against the fixture device document. SetUp points USER at an
 * administrator account and seeds that account with uid 1000 and a standard one with uid 1001.
 * TearDown restores USER. The tests cover name and password checks, the next free uid, and removal
 * refused for the signed-in user, the last administrator or a stale uid. They also check that
 * automatic login passes between accounts.
 */
#include "os_actions/users/users.hpp"

#include <cstdlib>

#include "../device_fixture.hpp"

namespace {

using mirn::secret::SecretString;
using os_actions_test::Json;
namespace users = mirn::os_actions::users;

class UsersTest : public os_actions_test::DeviceTest {
  protected:
    void SetUp() override {
        // USER is saved so TearDown can restore it, or unset it if it was absent before.
        if (const char* user = std::getenv("USER")) saved_user_ = user;
        ::setenv("USER", "dana", 1);
        edit([](Json& doc) {
            doc.at("users")["accounts"] = Json::array({Json{{"name", "dana"},
                                                            {"full_name", "Dana Reyes"},
                                                            {"uid", 1000},
                                                            {"administrator", true},
                                                            {"password_set", true}},
                                                       Json{{"name", "kim"},
                                                            {"full_name", "Kim Ito"},
                                                            {"uid", 1001},
                                                            {"administrator", false},
                                                            {"password_set", true}}});
        });
    }
    void TearDown() override {
        if (saved_user_) {
            ::setenv("USER", saved_user_->c_str(), 1);
        } else {
            ::unsetenv("USER");
        }
    }
    std::optional<std::string> saved_user_;
};

TEST_F(UsersTest, CreatingAnAccountTakesTheNextUidAndKeepsNoPassword) {
    struct Case {
        const char* name;
        std::string error;
    };
    // Cases run in order: a capital letter, a leading digit and a taken name are refused, and the
    // last case creates the account used below.
    const Case cases[] = {
        {"Ana",
         "\"Ana\" is not a valid user name: use up to 32 lower-case letters, digits, '-' or '_', "
         "starting with a letter"},
        {"1ana",
         "\"1ana\" is not a valid user name: use up to 32 lower-case letters, digits, '-' or '_', "
         "starting with a letter"},
        {"kim", "user \"kim\" already exists"},
        {"ana", ""},
    };
    for (const Case& c : cases) {
        auto created = users::create_user(c.name, "Ana Lima", false);
        if (c.error.empty()) {
            ASSERT_TRUE(created) << c.name;
        } else {
            ASSERT_FALSE(created) << c.name;
            EXPECT_EQ(created.error().text(), c.error) << c.name;
        }
    }
    // "too-short" has 9 characters, one below the 10-character minimum.
    EXPECT_EQ(users::set_password("ana", SecretString("too-short")).error().text(),
              "the password must be at least 10 characters");
    ASSERT_TRUE(users::set_password("ana", SecretString("correct horse battery")));
    EXPECT_EQ(users::set_password("zoe", SecretString("correct horse battery")).error().text(),
              "user \"zoe\" does not exist");

    const auto list = *users::list_users();
    ASSERT_EQ(list.size(), 3U);
    // The new account takes 1002, one past the highest existing uid 1001, and is listed last.
    EXPECT_EQ(list[2].uid, 1002U);
    EXPECT_TRUE(list[2].password_set);
    // Neither the password nor any part of it ends up in the stored document.
    EXPECT_EQ(document().at("users").dump().find("horse"), std::string::npos);
}

TEST_F(UsersTest, RemovalGuardsTheSignedInUserTheLastAdministratorAndStaleUids) {
    EXPECT_EQ(users::delete_user("dana", 1000, false).error().text(),
              "the signed-in user cannot be removed");
    // 1005 is not the account's current uid 1001, so the removal is treated as working from a
    // stale list.
    EXPECT_EQ(users::delete_user("kim", 1005, true).error().text(),
              "user \"kim\" changed; refresh and try again");
    EXPECT_EQ(users::set_role("dana", false).error().text(),
              "at least one administrator must remain");

    ASSERT_TRUE(users::set_automatic_login("kim", true));
    EXPECT_EQ(users::automatic_login("kim"), true);
    ASSERT_TRUE(users::delete_user("kim", 1001, true));
    // Removing the account that held automatic login clears the setting to null.
    EXPECT_TRUE(document().at("users").at("automatic_login").is_null());
    EXPECT_EQ(users::automatic_login("kim").error().text(), "user \"kim\" does not exist");
}

TEST_F(UsersTest, AutomaticLoginBelongsToOneAccountAtATime) {
    ASSERT_TRUE(users::set_automatic_login("dana", true));
    ASSERT_TRUE(users::set_automatic_login("kim", true));
    EXPECT_EQ(users::automatic_login("dana"), false);
    EXPECT_EQ(users::automatic_login("kim"), true);
    ASSERT_TRUE(users::set_automatic_login("dana", false));  // not dana's: kim keeps it
    EXPECT_EQ(users::automatic_login("kim"), true);

    // Promoting the second account first is what allows the first to be demoted without leaving no
    // administrator.
    ASSERT_TRUE(users::set_role("kim", true));
    ASSERT_TRUE(users::set_role("dana", false));
    EXPECT_FALSE(users::list_users()->front().administrator);
}

}  // namespace
