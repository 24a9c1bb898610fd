// The Users section of the real program on the machine's own services, without a simulated
// device: the accounts are passwd and group files of the test's own, and AccountsService, which
// keeps them, is a mock on a system bus of the test's own.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using mirn::testing::MockSystemBus;
using nlohmann::json;

constexpr const char* kUsersOnTheSystem = "settings.section:users";
constexpr const char* kAccounts = "org.freedesktop.Accounts";
constexpr const char* kAccountsPath = "/org/freedesktop/Accounts";

class UsersOnTheSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << bus_.error();
        std::filesystem::create_directories(files());
        // What the machine lists when the service is not there to rewrite the files.
        std::ofstream(files() / "passwd") << "root:x:0:0:root:/root:/bin/bash\n"
                                             "dana:x:1000:1000:Dana Reyes,,,:/home/dana:/bin/bash\n"
                                             "lee:x:1001:1001:Lee Park,,,:/home/lee:/bin/bash\n"
                                             "kim:x:1002:1002:Kim Ito,,,:/home/kim:/bin/bash\n";
        std::ofstream(files() / "group") << "sudo:x:27:dana,lee\n";
    }

    std::filesystem::path files() const { return app_.home() / "etc"; }

    // AccountsService keeping the files, with Dana and Lee administrators and Kim logging in
    // automatically; `refusals` names methods it refuses, with their texts.
    void start_accounts_service(const std::string& refusals = "{}") {
        const std::string parameters = R"({"passwd": ")" + (files() / "passwd").string() +
                                       R"(", "group": ")" + (files() / "group").string() +
                                       R"(", "refuse": )" + refusals + R"(, "users": [
                {"name": "dana", "full_name": "Dana Reyes", "uid": 1000, "administrator": true},
                {"name": "lee", "full_name": "Lee Park", "uid": 1001, "administrator": true},
                {"name": "kim", "full_name": "Kim Ito", "uid": 1002, "automatic_login": true}]})";
        ASSERT_TRUE(
            bus_.start_mock(std::string(MIRN_TEST_FIXTURES) + "/os_actions/accountsservice.py",
                            kAccounts, parameters))
            << bus_.error();
    }

    void launch() {
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20),
                                {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address(),
                                 "MIRN_USER_DATABASE_DIR=" + files().string(), "USER=dana"}))
            << app_.error();
        ASSERT_EQ(testing::finished(
                      app_, testing::invoke(app_, kUsersOnTheSystem, "open", "{}"))["state"],
                  "completed");
    }

    json click(const std::string& id, const std::string& action = "click",
               const std::string& value = {}) {
        return testing::finished(app_, testing::activate(app_, id, action, value));
    }
    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }
    std::string label_of(const std::string& id) {
        const json node = testing::node_with_id(testing::accessibility(app_), id);
        return node.is_object() ? node.value("label", std::string()) : std::string();
    }
    bool label_becomes(const std::string& id, const std::string& label) {
        return testing::becomes([&] { return label_of(id) == label; });
    }
    // Opens the add form, fills it in and saves it.
    json add_user(const std::string& full_name, const std::string& username,
                  const std::string& password) {
        EXPECT_EQ(click("settings.users.add")["state"], "completed");
        EXPECT_TRUE(shows("Create"));
        click("users.form.full_name", "set-value", full_name);
        click("users.form.username", "set-value", username);
        click("users.form.password", "set-value", password);
        return click("settings.users.save");
    }
    std::vector<std::vector<sdbus::Variant>> calls(const std::string& path,
                                                   const std::string& method) {
        return bus_.calls(kAccounts, path, method);
    }
    MockSystemBus bus_;
    testing::RunningApp app_;
};

TEST_F(UsersOnTheSystem, ThePageChangesTheMachinesAccountsThroughTheService) {
    start_accounts_service();
    launch();
    ASSERT_TRUE(shows("kim \u00b7 UID 1002"));
    EXPECT_TRUE(shows("dana \u00b7 UID 1000 \u00b7 signed in"));
    // Automatic login is what the service says.
    EXPECT_TRUE(label_becomes("settings.users.autologin.kim", "Disable automatic login"));

    EXPECT_EQ(click("settings.users.role.kim")["state"], "completed");
    ASSERT_TRUE(testing::becomes(
        [&] { return calls("/org/freedesktop/Accounts/User1002", "SetAccountType").size() == 1; }));
    EXPECT_EQ(
        calls("/org/freedesktop/Accounts/User1002", "SetAccountType")[0][0].get<std::int32_t>(), 1);
    EXPECT_TRUE(label_becomes("settings.users.role.kim", "Make standard"));

    EXPECT_EQ(add_user("Ana Lima", "ana", "a long passphrase")["state"], "completed");
    EXPECT_TRUE(shows("ana \u00b7 UID 1003"));
    const auto created = calls(kAccountsPath, "CreateUser");
    ASSERT_EQ(created.size(), 1U);
    EXPECT_EQ(created[0][0].get<std::string>(), "ana");
    EXPECT_EQ(created[0][1].get<std::string>(), "Ana Lima");
    const auto password = calls("/org/freedesktop/Accounts/User1003", "SetPassword");
    ASSERT_EQ(password.size(), 1U);
    EXPECT_EQ(password[0][0].get<std::string>().find("passphrase"), std::string::npos);

    EXPECT_EQ(click("settings.users.remove.lee")["state"], "completed");
    // The confirmation is drawn at the page's next turn.
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
        return node.value("id", json()) == "settings.users.confirm_remove_keep.lee";
    }));
    EXPECT_EQ(click("settings.users.confirm_remove_keep.lee")["state"], "completed");
    ASSERT_TRUE(testing::becomes([&] { return calls(kAccountsPath, "DeleteUser").size() == 1; }));
    const auto deleted = calls(kAccountsPath, "DeleteUser");
    EXPECT_EQ(deleted[0][0].get<std::int64_t>(), 1001);
    EXPECT_FALSE(deleted[0][1].get<bool>());
    EXPECT_TRUE(testing::becomes([&] { return label_of("settings.users.role.lee").empty(); }));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-users-accountsservice"));
}

// Each call may raise an authorisation prompt: a password the device refuses anyway is refused
// before the service is asked for anything.
TEST_F(UsersOnTheSystem, AShortPasswordIsRefusedBeforeTheServiceIsAsked) {
    start_accounts_service();
    launch();
    ASSERT_TRUE(shows("kim \u00b7 UID 1002"));
    EXPECT_EQ(add_user("Ana Lima", "ana", "short")["state"], "completed");
    EXPECT_TRUE(shows("the password must be at least 10 characters"));
    EXPECT_TRUE(calls(kAccountsPath, "CreateUser").empty());
    EXPECT_TRUE(calls(kAccountsPath, "DeleteUser").empty());
}

TEST_F(UsersOnTheSystem, TheServicesRefusalIsShownAndNothingIsReportedDone) {
    start_accounts_service(
        R"({"SetAccountType": "Changing the account type is not allowed here"})");
    launch();
    ASSERT_TRUE(shows("kim \u00b7 UID 1002"));
    EXPECT_EQ(click("settings.users.role.kim")["state"], "completed");
    EXPECT_TRUE(shows("AccountsService reported: Changing the account type is not allowed here"));
    EXPECT_EQ(label_of("settings.users.role.kim"), "Make administrator");

    // An operation handed over fails with the same words.
    const json handed = testing::finished(
        app_, testing::start_operation(app_, "settings.user-operation", testing::kEffect,
                                       R"({"SetAdmin":{"username":"kim","admin":true}})"));
    EXPECT_EQ(handed["state"], "failed") << handed;
    EXPECT_EQ(handed["message"],
              "AccountsService reported: Changing the account type is not allowed here");
}

TEST_F(UsersOnTheSystem, AnAccountTheServiceCannotFindOffersNoChangeButTheOthersDo) {
    start_accounts_service();
    // The service writes the files from its own accounts as it starts (without root); the
    // account is added after that.
    ASSERT_TRUE(testing::becomes([&] {
        std::ifstream in(files() / "passwd");
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        return !text.empty() && text.find("root:") == std::string::npos;
    }));
    // Listed by the files but unknown to the running service, which looks every account up by
    // name before it changes it.
    std::ofstream(files() / "passwd", std::ios::app)
        << "sam:x:1003:1003:Sam Ode,,,:/home/sam:/bin/bash\n";
    launch();
    ASSERT_TRUE(shows("sam \u00b7 UID 1003"));
    EXPECT_TRUE(shows("Automatic login could not be read: AccountsService reported: Failed to "
                      "look up user with name 'sam'"))
        << testing::accessibility(app_).dump();
    const json page = testing::accessibility(app_);
    for (const auto& [id, offered] :
         {std::pair{"settings.users.role.sam", false}, std::pair{"settings.users.remove.sam", false},
          std::pair{"settings.users.role.kim", true}, std::pair{"settings.users.remove.kim", true},
          std::pair{"settings.users.add", true}}) {
        const json change = testing::node_with_id(page, id);
        ASSERT_FALSE(change.is_null()) << id << page;
        EXPECT_EQ(change["states"]["enabled"], offered) << id << change;
    }
    // Automatic login is offered for every account the service could tell about.
    EXPECT_TRUE(testing::node_with_id(page, "settings.users.autologin.sam").is_null());
    EXPECT_FALSE(testing::node_with_id(page, "settings.users.autologin.kim").is_null()) << page;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-users-account-unknown-to-service"));
    // Automation is offered what the page offers: nothing for Sam, the changes for Kim.
    const json section = json::parse(app_.call("Resource", kUsersOnTheSystem));
    std::map<std::string, std::vector<std::string>> offered;
    for (const json& item : section.value("children", json::array())) {
        for (const json& action : item.value("actions", json::array())) {
            offered[item["id"]].push_back(action["id"]);
        }
        offered.try_emplace(item["id"]);
    }
    EXPECT_EQ(offered["settings.user:sam"], std::vector<std::string>{}) << section;
    EXPECT_EQ(offered["settings.user:kim"],
              (std::vector<std::string>{"set-admin", "set-autologin", "remove-keep-files",
                                        "remove-files"}))
        << section;
    EXPECT_EQ(click("settings.users.role.kim")["state"], "completed");
    EXPECT_TRUE(label_becomes("settings.users.role.kim", "Make standard"));
}

TEST_F(UsersOnTheSystem, WithoutAccountsServiceTheFilesAreListedAndChangesSaySo) {
    launch();
    ASSERT_TRUE(shows("kim \u00b7 UID 1002"));
    // Said before anything is tried: which account logs in automatically is not known.
    EXPECT_TRUE(
        shows("Automatic login could not be read: AccountsService is not running on "
              "this system"));
    // No account offers to turn automatic login on or off: which way it stands nobody said.
    EXPECT_TRUE(testing::node_with_id(testing::accessibility(app_), "settings.users.autologin.kim")
                    .is_null());
    EXPECT_EQ(label_of("settings.users.role.kim"), "Make administrator");
    // Every change is still offered, so that the page has something to press and to hold the
    // keyboard; pressed, it says why it was not made in the row of the account pressed, over
    // the next card's heading.
    const json page = testing::accessibility(app_);
    for (const char* id :
         {"settings.users.role.kim", "settings.users.remove.kim", "settings.users.add"}) {
        const json change = testing::node_with_id(page, id);
        ASSERT_FALSE(change.is_null()) << id << page;
        EXPECT_EQ(change["states"]["enabled"], true) << change;
    }
    EXPECT_EQ(click("settings.users.role.kim")["state"], "completed");
    const auto said = testing::wait_for_node(app_, [](const json& node) {
        return node.value("label", "") == "AccountsService is not running on this system";
    });
    ASSERT_TRUE(said.has_value()) << testing::accessibility(app_).dump();
    const json pressed_page = testing::accessibility(app_);
    const json role = testing::node_with_id(pressed_page, "settings.users.role.kim");
    ASSERT_TRUE(role.is_object()) << pressed_page.dump();
    const double under = role["bounds"][3].get<double>();
    const double said_top = (*said)["bounds"][1].get<double>();
    EXPECT_GE(said_top, under);
    const auto heading_between = testing::find_node(pressed_page, [&](const json& node) {
        return node.value("role", "") == "heading" && node["bounds"][1].get<double>() >= under &&
               node["bounds"][3].get<double>() <= said_top;
    });
    EXPECT_FALSE(heading_between.has_value()) << heading_between->dump();
    EXPECT_EQ(label_of("settings.users.role.kim"), "Make administrator");
    // A change asked for from outside says why it failed.
    const auto make_admin = [&] {
        return testing::finished(
            app_, testing::start_operation(app_, "settings.user-operation", testing::kEffect,
                                           R"({"SetAdmin":{"username":"kim","admin":true}})"));
    };
    const json refused = make_admin();
    EXPECT_EQ(refused["state"], "failed") << refused;
    EXPECT_EQ(refused["message"], "AccountsService is not running on this system");
    EXPECT_TRUE(shows("AccountsService is not running on this system"))
        << testing::accessibility(app_).dump();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-users-no-accountsservice"));

    // Once the service answers, the reading after the next change offers the changes again and
    // says who logs in automatically.
    start_accounts_service();
    const json made = make_admin();
    EXPECT_EQ(made["state"], "completed") << made;
    EXPECT_TRUE(label_becomes("settings.users.autologin.kim", "Disable automatic login"));
    EXPECT_EQ(testing::node_with_id(testing::accessibility(app_),
                                    "settings.users.remove.kim")["states"]["enabled"],
              true);
}

}  // namespace
}  // namespace settings
