// The Users section of the real program on a private bus, signed in as Dana: its user items,
// the user operations that change the simulated device's accounts, and the page a person uses.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/device_document.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::kEffect;

// Resource id of the Users section: `section()` reads it, and `SetUp` waits on it. Its children
// carry ids of the form "settings.user:<name>".
constexpr const char* kUsersSection = "settings.section:users";
// Command name that `start()` sends with `kEffect`. Its payloads are JSON objects keyed by one
// variant, such as SetAdmin or SetAutologin.
constexpr const char* kUserCommand = "settings.user-operation";

// One account record in the shape the simulated device document holds it. `password_set` is always
// true for the seeded accounts, so only a newly created account makes that field informative.
json account(const std::string& name, const std::string& full_name, int uid, bool admin) {
    return {{"name", name},
            {"full_name", full_name},
            {"uid", uid},
            {"administrator", admin},
            {"password_set", true}};
}

// Each test gets a freshly launched program. The device holds dana (UID 1000, administrator), lee
// (1001, administrator) and kim (1002, standard), and no account has automatic login. dana is the
// signed-in user through USER=dana.
class UsersEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // The device the program finds at its start holds the accounts, so its first listing
        // is already theirs.
        ASSERT_NO_FATAL_FAILURE(
            testing::prepare_device_document(app_, [](nlohmann::ordered_json& device) {
                // The accounts are written before launch, so the program's first read of the
                // device already returns them.
                device["users"] = {
                    {"accounts", json::array({account("dana", "Dana Reyes", 1000, true),
                                              account("lee", "Lee Park", 1001, true),
                                              account("kim", "Kim Ito", 1002, false)})},
                    {"automatic_login", nullptr}};
            }));
        // The environment entry makes dana the signed-in account. The section leaves that account
        // out of its items and the page marks it as signed in.
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20), {"USER=dana"})) << app_.error();
        // The section lists what the device answered, a moment after the start.
        const auto lists_lee = [](const json& resource) {
            for (const json& item : resource.value("children", json::array())) {
                if (item["id"] == "settings.user:lee") return true;
            }
            return false;
        };
        // The predicate is checked again on what came back, so a listing that never showed lee
        // fails here and prints the last resource seen.
        const json listed = testing::resource_when(app_, kUsersSection, lists_lee);
        ASSERT_TRUE(lists_lee(listed)) << listed;
    }

    // Invokes an item or section action with an empty JSON payload and waits until the invocation
    // is final. The result carries "state" and, on failure, "code" and "message".
    json run(const std::string& resource, const std::string& action) {
        return testing::finished(app_, testing::invoke(app_, resource, action, "{}"));
    }
    json start(const std::string& payload) {
        return testing::finished(app_,
                                 testing::start_operation(app_, kUserCommand, kEffect, payload));
    }
    // Activates a window node by its accessibility id. With "set-value" the third argument is the
    // text typed into a form field.
    json click(const std::string& id, const std::string& action = "click",
               const std::string& value = {}) {
        return testing::finished(app_, testing::activate(app_, id, action, value));
    }
    // Read again on every call, so a test can compare the device's accounts before and after an
    // operation.
    json users() { return testing::device_document(app_)["users"]; }

    // Whether the window shows the label, once its page follows (a few seconds at most).
    bool shows(const std::string& label) {
        // Polls every 5 ms for up to 5 s. It returns false instead of failing, so each caller
        // chooses between EXPECT and ASSERT.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!testing::shows_label(testing::accessibility(app_), label)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The reverse of `shows`: waits until no node carries the id.
    bool gone(const std::string& id) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!testing::node_with_id(testing::accessibility(app_), id).is_null()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // An absent node and a node without a label both give "". So an empty label for dana's role
    // and remove ids means no labelled control is shown for the signed-in account.
    std::string label_of(const std::string& id) {
        const json node = testing::node_with_id(testing::accessibility(app_), id);
        return node.is_object() ? node.value("label", std::string()) : std::string();
    }

    // Reads the resource once, with no waiting, unlike the polling in `SetUp`.
    json section() { return json::parse(app_.call("Resource", kUsersSection)); }

    testing::RunningApp app_;
};

// Each entry's field must be a string; nlohmann's conversion throws on any other type.
std::vector<std::string> values_of(const json& list, const char* key) {
    std::vector<std::string> out;
    for (const json& entry : list) out.push_back(entry[key]);
    return out;
}

// Lee is an administrator, so the first action offers demotion; Kim is standard, so it offers
// promotion. Labels follow each account's current marks.
TEST_F(UsersEndToEnd, TheSectionOffersEveryAccountButTheSignedInOne) {
    const json users_section = section();
    ASSERT_TRUE(users_section.is_object()) << users_section;
    EXPECT_EQ(values_of(users_section["actions"], "id"), (std::vector<std::string>{"open"}));
    const json& items = users_section["children"];
    ASSERT_EQ(values_of(items, "id"),
              (std::vector<std::string>{"settings.user:lee", "settings.user:kim"}));
    EXPECT_EQ(items[0]["label"], "Lee Park");
    EXPECT_EQ(values_of(items[0]["actions"], "id"),
              (std::vector<std::string>{"set-admin", "set-autologin", "remove-keep-files",
                                        "remove-files"}));
    EXPECT_EQ(values_of(items[0]["actions"], "label"),
              (std::vector<std::string>{"Make standard user", "Enable automatic login",
                                        "Remove account, keep files", "Remove account and files"}));
    EXPECT_EQ(items[1]["actions"][0]["label"], "Make administrator");
}

// The page lists all three accounts, including dana, but gives dana no role or remove control.
TEST_F(UsersEndToEnd, ThePageListsTheAccountsAndMarksTheSignedInOne) {
    ASSERT_EQ(run(kUsersSection, "open")["state"], "completed");
    EXPECT_TRUE(shows("dana \u00b7 UID 1000 \u00b7 signed in"));
    EXPECT_TRUE(shows("lee \u00b7 UID 1001"));
    EXPECT_TRUE(shows("kim \u00b7 UID 1002"));
    EXPECT_TRUE(shows("Dana Reyes"));
    EXPECT_TRUE(shows("Administrator"));
    EXPECT_TRUE(shows("Standard"));
    EXPECT_EQ(label_of("settings.users.add"), "Add user");
    EXPECT_EQ(label_of("settings.users.role.kim"), "Make administrator");
    EXPECT_EQ(label_of("settings.users.role.dana"), "");
    EXPECT_EQ(label_of("settings.users.remove.dana"), "");
}

TEST_F(UsersEndToEnd, OperationsOnTheSignedInUserFailAndUnchangedRolesSucceed) {
    // Autologin on the signed-in account is refused with the same text as for an account that has
    // gone.
    const json signed_in = start(R"({"SetAutologin":{"username":"dana","enabled":true}})");
    EXPECT_EQ(signed_in["state"], "failed") << signed_in;
    EXPECT_EQ(signed_in["code"], "device_local_operation_failed");
    EXPECT_EQ(signed_in["message"], "User account is no longer available.");
    EXPECT_TRUE(shows("User account is no longer available."));

    const json before = users();
    // Lee is already an administrator, so this request asks for no change. It still completes, and
    // the device document stays equal to the earlier read.
    const json held = start(R"({"SetAdmin":{"username":"lee","admin":true}})");
    EXPECT_EQ(held["state"], "completed") << held;
    EXPECT_EQ(held["output"], "User account updated.");
    EXPECT_EQ(users(), before);
}

TEST_F(UsersEndToEnd, ItemActionsChangeTheDeviceAndARemovedUserDisappears) {
    json promoted = run("settings.user:kim", "set-admin");
    EXPECT_EQ(promoted["state"], "completed") << promoted;
    // Index 2 is kim in the seeded order dana, lee, kim.
    EXPECT_EQ(users()["accounts"][2]["administrator"], true);
    json automatic = run("settings.user:kim", "set-autologin");
    EXPECT_EQ(automatic["state"], "completed") << automatic;
    EXPECT_EQ(users()["automatic_login"], "kim");
    // The item follows the marks.
    const json kim = section()["children"][1];
    EXPECT_EQ(kim["actions"][0]["label"], "Make standard user");
    EXPECT_EQ(kim["actions"][1]["label"], "Disable automatic login");

    // The page must list kim before lee is removed, so the later absence of lee's row is checked
    // against a page that was drawn.
    ASSERT_TRUE(shows("kim \u00b7 UID 1002"));
    json removed = run("settings.user:lee", "remove-files");
    EXPECT_EQ(removed["state"], "completed") << removed;
    EXPECT_EQ(values_of(users()["accounts"], "name"), (std::vector<std::string>{"dana", "kim"}));
    EXPECT_EQ(values_of(section()["children"], "id"),
              (std::vector<std::string>{"settings.user:kim"}));
    EXPECT_TRUE(gone("settings.users.role.lee"));
    EXPECT_FALSE(testing::shows_label(testing::accessibility(app_), "lee \u00b7 UID 1001"));
}

// "short" has 5 characters, below the device's 10-character minimum. The device's own text is
// shown and no account is added. The second attempt, "a long passphrase" (17 characters), creates
// ana with the next UID, 1003.
TEST_F(UsersEndToEnd, ACreateWithAShortPasswordShowsTheDevicesTextAndLeavesNoAccount) {
    ASSERT_EQ(run(kUsersSection, "open")["state"], "completed");
    ASSERT_TRUE(shows("Add user"));
    EXPECT_EQ(click("settings.users.add")["state"], "completed");
    ASSERT_TRUE(shows("Create"));
    click("users.form.full_name", "set-value", "Ana Diaz");
    click("users.form.username", "set-value", "ana");
    click("users.form.password", "set-value", "short");
    EXPECT_EQ(click("settings.users.save")["state"], "completed");
    EXPECT_TRUE(shows("the password must be at least 10 characters"));
    EXPECT_EQ(values_of(users()["accounts"], "name"),
              (std::vector<std::string>{"dana", "lee", "kim"}));
    const auto frame = testing::save_frame(app_, "users_create_refused");
    ASSERT_TRUE(frame.has_value());

    // The fields are filled again in full, so the second save does not depend on what the refused
    // form kept.
    click("users.form.full_name", "set-value", "Ana Diaz");
    click("users.form.username", "set-value", "ana");
    click("users.form.password", "set-value", "a long passphrase");
    EXPECT_EQ(click("settings.users.save")["state"], "completed");
    EXPECT_TRUE(shows("ana \u00b7 UID 1003"));
    // ana is appended after the three seeded accounts, at index 3.
    EXPECT_EQ(users()["accounts"][3]["password_set"], true);
}

}  // namespace
}  // namespace settings
