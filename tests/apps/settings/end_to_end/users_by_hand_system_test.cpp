// The Users page used by hand in a window on an X server of the test's own, against
// AccountsService mocked on a system bus of the test's own: presses and keys go through the
// server's XTest extension to the rectangles the window's accessibility tree reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace users_by_hand {

using mirn::testing::MockSystemBus;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kAccounts = "org.freedesktop.Accounts";
constexpr const char* kAccountsPath = "/org/freedesktop/Accounts";

class UsersByHand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << bus_.error();
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        std::filesystem::create_directories(files());
        std::ofstream(files() / "passwd") << "dana:x:1000:1000:Dana Reyes,,,:/home/dana:/bin/bash\n"
                                             "kim:x:1002:1002:Kim Ito,,,:/home/kim:/bin/bash\n";
        std::ofstream(files() / "group") << "sudo:x:27:dana\n";
        // Three identities: the active one, and two that may be removed.
        std::string key = "[";
        for (int i = 0; i < 32; ++i) key += (i ? ",7" : "7");
        key += "]";
        testing::write_text(app_.home() / "data/mirn/identities/identities.json",
                            R"([{"id":"me","label":"Me","public_key":)" + key +
                                R"(,"threshold":1,"shares":1,"active":true,"protection":1},)"
                                R"({"id":"old","label":"Old laptop","public_key":)" +
                                key +
                                R"(,"threshold":1,"shares":1,"active":false,"protection":1},)"
                                R"({"id":"spare","label":"Spare key","public_key":)" +
                                key +
                                R"(,"threshold":1,"shares":1,"active":false,"protection":1}])");
        start_accounts_service();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(app_.start(x_.display(),
                               {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address(),
                                "MIRN_USER_DATABASE_DIR=" + files().string(), "USER=dana"}))
            << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        // Lower in the sidebar than the window shows: opened as a link would open it.
        ASSERT_EQ(testing::finished(
                      app_, testing::invoke(app_, std::string("settings.section:") + "users",
                                            "open", "{}"))["state"],
                  "completed");
        ASSERT_TRUE(testing::shows_soon(app_, "kim \u00b7 UID 1002"));
        ASSERT_TRUE(enabled_soon("settings.users.add", true));
        // The automatic-login marks follow the list: their button comes in before "Remove…",
        // which a press aimed at it earlier would find there instead.
        ASSERT_TRUE(
            testing::becomes([&] { return window_.shown("settings.users.autologin.kim"); }));
    }

    void TearDown() override { let_go_of_identities(); }

    std::filesystem::path files() const { return app_.home() / "etc"; }
    std::filesystem::path identity_index() const {
        return app_.home() / "data/mirn/identities/identities.json";
    }
    // Another program takes the identities' lock and keeps it until `let_go_of_identities`.
    void hold_identities() {
        holder_ = ::open((identity_index().string() + ".lock").c_str(),
                         O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(holder_, 0);
        ASSERT_EQ(::flock(holder_, LOCK_EX), 0);
    }
    void let_go_of_identities() {
        if (holder_ >= 0) ::close(holder_);
        holder_ = -1;
    }
    void start_accounts_service() {
        const std::string parameters = R"({"passwd": ")" + (files() / "passwd").string() +
                                       R"(", "group": ")" + (files() / "group").string() +
                                       R"(", "users": [
                {"name": "dana", "full_name": "Dana Reyes", "uid": 1000, "administrator": true},
                {"name": "kim", "full_name": "Kim Ito", "uid": 1002}]})";
        ASSERT_TRUE(
            bus_.start_mock(std::string(MIRN_TEST_FIXTURES) + "/os_actions/accountsservice.py",
                            kAccounts, parameters))
            << bus_.error();
    }

    // What the field shows; empty when it shows nothing.
    std::string value_of(const std::string& id) {
        const json found = window_.node(id);
        return found.is_object() && found["value"].is_string() ? found["value"].get<std::string>()
                                                               : std::string();
    }
    bool enabled_soon(const std::string& id, bool enabled) {
        return testing::becomes([&] {
            const json found = window_.node(id);
            return found.is_object() && found["states"].value("enabled", !enabled) == enabled;
        });
    }
    std::size_t calls(const std::string& path, const std::string& method) {
        return bus_.calls(kAccounts, path, method).size();
    }

    MockSystemBus bus_;
    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::Window window_{app_};
    testing::XHands hands_{x_.display(), app_};
    int holder_ = -1;
};

// A refusal leaves the form as it was typed, the password too: adding to it and pressing Create
// again makes the account with all of it.
TEST_F(UsersByHand, ARefusedAccountKeepsWhatWasTypedInTheForm) {
    ASSERT_TRUE(hands_.click("settings.users.add"));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown("users.form.password"); }));
    ASSERT_TRUE(hands_.click("users.form.full_name"));
    ASSERT_TRUE(hands_.type("Ana Lima"));
    ASSERT_TRUE(hands_.click("users.form.username"));
    ASSERT_TRUE(hands_.type("ana"));
    ASSERT_TRUE(hands_.click("users.form.password"));
    ASSERT_TRUE(hands_.type("short"));
    ASSERT_TRUE(hands_.click("settings.users.save"));
    ASSERT_TRUE(testing::shows_soon(app_, "the password must be at least 10 characters"))
        << window_.tree();
    EXPECT_EQ(calls(kAccountsPath, "CreateUser"), 0U);
    EXPECT_EQ(value_of("users.form.full_name"), "Ana Lima");
    EXPECT_EQ(value_of("users.form.username"), "ana");

    ASSERT_TRUE(hands_.click("users.form.password"));
    ASSERT_TRUE(hands_.keys({"End"}));
    ASSERT_TRUE(hands_.type(" and more"));
    ASSERT_TRUE(hands_.click("settings.users.save"));
    ASSERT_TRUE(testing::becomes([&] { return calls(kAccountsPath, "CreateUser") == 1; }));
    const auto created = bus_.calls(kAccounts, kAccountsPath, "CreateUser");
    EXPECT_EQ(created[0][0].get<std::string>(), "ana");
    EXPECT_EQ(created[0][1].get<std::string>(), "Ana Lima");
    ASSERT_TRUE(testing::shows_soon(app_, "ana \u00b7 UID 1003"));
    // Made: the form is closed and keeps nothing.
    EXPECT_TRUE(testing::becomes([&] { return !window_.shown("users.form.password"); }));
    ASSERT_TRUE(hands_.click("settings.users.add"));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown("users.form.full_name"); }));
    EXPECT_EQ(value_of("users.form.full_name"), "");
}

// "Add user" opens its form with the keyboard in its first field, wherever on the page the form
// stands: what is typed at once goes there. "Create" closes the form and leaves the keyboard on
// the page.
TEST_F(UsersByHand, AddUserGivesItsFormTheKeyboardAndCreateLeavesItOnThePage) {
    ASSERT_TRUE(hands_.click("settings.users.add"));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused("users.form.full_name"); }))
        << window_.tree();
    const json field = window_.node("users.form.full_name");
    EXPECT_GE(field["bounds"][1].get<double>(), 0.0) << field;
    ASSERT_TRUE(hands_.type("Ana Lima"));
    ASSERT_TRUE(hands_.keys({"Tab"}));
    ASSERT_TRUE(hands_.type("ana"));
    ASSERT_TRUE(hands_.keys({"Tab"}));
    ASSERT_TRUE(hands_.type("long enough secret"));
    EXPECT_TRUE(testing::becomes([&] { return value_of("users.form.full_name") == "Ana Lima"; }));
    EXPECT_EQ(value_of("users.form.username"), "ana");
    ASSERT_TRUE(hands_.keys({"Tab", "Tab"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused("settings.users.save"); }))
        << window_.focused_id();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return calls(kAccountsPath, "CreateUser") == 1; }));
    ASSERT_TRUE(testing::becomes([&] { return !window_.shown("users.form.password"); }));
    EXPECT_TRUE(testing::becomes([&] { return window_.focused_id().starts_with("settings.users."); }))
        << window_.focused_id();
}

// Removing an account or an identity can be backed out of: the way back takes the place of the
// press and holds the keyboard, so a double click or a second Return keeps what was there.
TEST_F(UsersByHand, ARemovalBegunCanBeBackedOutOfByMouseAndKeyboard) {
    const std::string remove = "settings.users.remove.kim";
    const std::string keep = "settings.users.keep.kim";
    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << window_.tree();
    EXPECT_TRUE(window_.shown("settings.users.confirm_remove_keep.kim"));
    EXPECT_TRUE(window_.shown("settings.users.confirm_remove.kim"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-users-removal-asked"));
    // Return on the way back: the account stays, and the keyboard is on "Remove…" again.
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(remove); })) << window_.tree();
    EXPECT_FALSE(window_.shown("settings.users.confirm_remove.kim"));

    // A double click on "Remove…" asks and backs out; nothing is removed.
    const auto at = hands_.centre_of(remove);
    ASSERT_TRUE(at.has_value()) << window_.tree();
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(keep); }));
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    // Come before the question could be seen, the second click reaches the way back or nothing;
    // the way back pressed once it is seen.
    testing::pause_to_look();
    if (window_.shown(keep)) {
        ASSERT_TRUE(hands_.click_at(at->x, at->y));
    }
    ASSERT_TRUE(testing::becomes([&] { return !window_.shown(keep); }));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(remove); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls("/org/freedesktop/Accounts/User1002", "DeleteUser") +
                  calls(kAccountsPath, "DeleteUser"),
              0U);

    // The identity's removal the same way.
    const std::string remove_identity = "settings.users.identity.remove.old";
    ASSERT_TRUE(hands_.click(remove_identity));
    ASSERT_TRUE(testing::becomes([&] {
        return window_.focused("settings.users.identity.keep.old");
    })) << window_.tree();
    EXPECT_TRUE(window_.shown("settings.users.identity.confirm_remove.old"));
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"space"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(remove_identity); }))
        << window_.tree();
    EXPECT_TRUE(testing::shows_soon(app_, "Old laptop"));
}

// A removal AccountsService refuses leaves the account, and the keyboard back on its "Remove…",
// where the person asked, whichever of the question's two answers was pressed, by mouse or by
// keyboard: the pressed button goes with the question.
TEST_F(UsersByHand, ARefusedRemovalLeavesTheKeyboardOnTheAccountsRemove) {
    bus_.mock_call(kAccounts, kAccountsPath, "AddMethod", std::string(kAccounts),
                   std::string("DeleteUser"), std::string("xb"), std::string(""),
                   std::string("raise dbus.exceptions.DBusException('kim is signed in elsewhere', "
                               "name='org.freedesktop.Accounts.Error.Failed')"));
    const std::string remove = "settings.users.remove.kim";
    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused("settings.users.keep.kim"); }));
    ASSERT_TRUE(hands_.click("settings.users.confirm_remove_keep.kim"));
    ASSERT_TRUE(testing::becomes([&] { return window_.says("kim is signed in elsewhere"); }))
        << window_.tree();
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(remove); })) << window_.tree();

    // A person takes in the refusal before pressing again.
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused("settings.users.keep.kim"); }));
    ASSERT_TRUE(hands_.keys({"Tab", "Tab"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused("settings.users.confirm_remove.kim"); }))
        << window_.tree();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return calls(kAccountsPath, "DeleteUser") == 2U; }));
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(remove); })) << window_.tree();
    EXPECT_TRUE(window_.shown("settings.users.role.kim"));
}

// An identity's removal refused (another program holds the identities) leaves the identity, and
// the keyboard back on its "Remove…", as an account's does, whether "Remove identity" was clicked
// or reached by keyboard; let go of, the same press removes it, and says so.
TEST_F(UsersByHand, ARefusedIdentityRemovalLeavesTheKeyboardOnTheIdentitysRemove) {
    const std::string remove = "settings.users.identity.remove.old";
    const std::string keep = "settings.users.identity.keep.old";
    const std::string confirm = "settings.users.identity.confirm_remove.old";
    const std::string refusal = "another program is changing the settings; try again in a moment";
    const std::string before = testing::read_text(identity_index());
    hold_identities();
    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << window_.tree();
    ASSERT_TRUE(hands_.click(confirm));
    ASSERT_TRUE(testing::becomes([&] { return window_.says(refusal); })) << window_.tree();
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(remove); })) << window_.focused_id();

    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << window_.focused_id();
    ASSERT_TRUE(hands_.keys({"Tab"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(confirm); })) << window_.focused_id();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return !window_.shown(confirm); })) << window_.tree();
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(remove); })) << window_.focused_id();
    EXPECT_TRUE(window_.says(refusal)) << window_.tree();
    EXPECT_TRUE(window_.says("Old laptop"));
    EXPECT_EQ(testing::read_text(identity_index()), before);

    let_go_of_identities();
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(keep); })) << window_.focused_id();
    ASSERT_TRUE(hands_.keys({"Tab", "Return"}));
    EXPECT_TRUE(testing::becomes([&] { return !window_.shown(remove); })) << window_.tree();
    EXPECT_FALSE(window_.says(refusal)) << window_.tree();
    // Removed, it is said so under the next identity, come up into its place, whose "Remove…"
    // takes the keyboard; not as a change that could not be applied.
    const std::string next = "settings.users.identity.remove.spare";
    const auto said_under_next = [&] {
        const json tree = window_.tree();
        const auto words = testing::find_node(tree, [](const json& node) {
            return node.value("label", std::string()) == "Old laptop was removed.";
        });
        const json button = testing::node_with_id(tree, next);
        return words && button.is_object() && (*words)["bounds"][1] >= button["bounds"][3] &&
               (*words)["bounds"][1].get<double>() < button["bounds"][3].get<double>() + 40.0;
    };
    EXPECT_TRUE(testing::becomes(said_under_next)) << window_.tree();
    EXPECT_FALSE(window_.says("Could not apply that change"));
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(next); })) << window_.focused_id();
}

// An account removed is answered where its row stood: under the row that moves up into its
// place, which takes the keyboard on its "Remove…"; the last row gone, at the foot of the list,
// the keyboard on the page's first control when no control follows the list.
TEST_F(UsersByHand, ARemovedAccountIsAnsweredWhereItsRowStood) {
    sdbus::ObjectPath made;
    bus_.proxy(kAccounts, kAccountsPath)
        ->callMethod("CreateUser")
        .onInterface(kAccounts)
        .withArguments(std::string("lee"), std::string("Lee Park"), std::int32_t{0})
        .storeResultsTo(made);
    const std::string remove_lee = "settings.users.remove.lee";
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(remove_lee); })) << window_.tree();
    // Whether the window reads `first`, `then` and `last` in that order (ids or labels).
    const auto in_order = [&](const std::string& first, const std::string& then,
                              const std::string& last) {
        std::vector<std::string> read;
        std::function<void(const json&)> walk = [&](const json& node) {
            if (node.is_array()) {
                for (const json& child : node) walk(child);
                return;
            }
            read.push_back(node["id"].is_string() ? node["id"].get<std::string>()
                                                  : node.value("label", std::string()));
            if (node.contains("children")) walk(node["children"]);
        };
        walk(window_.tree());
        const auto at = [&](const std::string& what) { return std::ranges::find(read, what); };
        return at(first) < at(then) && at(then) < at(last) && at(last) != read.end();
    };
    const std::string next_card = "Your Mirn identities";

    ASSERT_TRUE(hands_.click("settings.users.remove.kim"));
    ASSERT_TRUE(testing::becomes(
        [&] { return window_.shown("settings.users.confirm_remove_keep.kim"); }));
    ASSERT_TRUE(hands_.click("settings.users.confirm_remove_keep.kim"));
    EXPECT_TRUE(testing::becomes([&] {
        return in_order(remove_lee, "Kim Ito was removed.", next_card);
    })) << window_.tree();
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(remove_lee); })) << window_.tree();
    EXPECT_FALSE(window_.shown("settings.users.role.kim"));

    // The other identities removed, no control stands after the list.
    for (const std::string identity : {"old", "spare"}) {
        testing::pause_to_look();
        ASSERT_TRUE(hands_.click("settings.users.identity.remove." + identity));
        ASSERT_TRUE(testing::becomes([&] {
            return window_.shown("settings.users.identity.confirm_remove." + identity);
        }));
        ASSERT_TRUE(hands_.click("settings.users.identity.confirm_remove." + identity));
        ASSERT_TRUE(testing::becomes(
            [&] { return !window_.shown("settings.users.identity.activate." + identity); }));
    }
    testing::pause_to_look();
    ASSERT_TRUE(hands_.click(remove_lee));
    ASSERT_TRUE(
        testing::becomes([&] { return window_.shown("settings.users.confirm_remove.lee"); }));
    ASSERT_TRUE(hands_.click("settings.users.confirm_remove.lee"));
    // No row is left after it: the words stand at the foot of the list, before the next card.
    EXPECT_TRUE(testing::becomes([&] {
        return in_order("dana \u00b7 UID 1000 \u00b7 signed in", "Lee Park was removed.",
                        next_card);
    })) << window_.tree();
    EXPECT_FALSE(window_.says("Kim Ito was removed."));
    EXPECT_TRUE(testing::becomes([&] { return window_.focused("settings.users.add"); }))
        << window_.tree();
}

// An identity index that no longer reads is said as such, with its reason, not as no identity;
// the page offers nothing over it, and what was pressed before it was found leaves it as it is.
TEST_F(UsersByHand, ADamagedIdentityIndexIsSaidAndNothingIsOfferedOverIt) {
    const std::filesystem::path index = app_.home() / "data/mirn/identities/identities.json";
    const std::string damaged = R"([{"id":"me","label":"Me",)";
    const std::string use = "settings.users.identity.activate.old";
    // Aimed before the damage, pressed right after it: the page, which follows the index, may
    // have found the damage first and taken the button away, and the press then lands on what
    // says so.
    const auto at = hands_.centre_of(use);
    ASSERT_TRUE(at.has_value()) << window_.tree();
    testing::write_text(index, damaged);
    ASSERT_TRUE(hands_.click_at(at->x, at->y));
    const std::string unread =
        "Your identities could not be read: the identity index " + index.string() + " is not valid";
    EXPECT_TRUE(testing::becomes([&] { return window_.says(unread); })) << window_.tree();
    // The press is refused for that reason, which is said once, in the card pressed.
    std::this_thread::sleep_for(300ms);
    int saying = 0;
    testing::each_node(window_.tree(), [&](const json& n) {
        if (n["label"].is_string() &&
            n["label"].get<std::string>().find(index.string() + " is not valid") !=
                std::string::npos) {
            ++saying;
        }
    });
    EXPECT_EQ(saying, 1) << window_.tree();
    EXPECT_FALSE(window_.says("Could not apply that change")) << window_.tree();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-users-identity-press-refused"));
    EXPECT_FALSE(window_.says("No signing identity is available."));
    EXPECT_FALSE(window_.shown(use));
    EXPECT_FALSE(window_.shown("settings.users.identity.remove.old"));
    EXPECT_EQ(testing::read_text(index), damaged);

    // Opened anew, the page says the same from the start.
    for (const char* section : {"about", "users"}) {
        ASSERT_EQ(testing::finished(
                      app_, testing::invoke(app_, std::string("settings.section:") + section,
                                            "open", "{}"))["state"],
                  "completed");
    }
    ASSERT_TRUE(testing::becomes([&] { return window_.shown("settings.users.add"); }));
    EXPECT_TRUE(testing::becomes([&] { return window_.says(unread); })) << window_.tree();
    EXPECT_FALSE(window_.says("No signing identity is available."));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-users-identities-unread"));
    EXPECT_EQ(testing::read_text(index), damaged);
}

// The page follows AccountsService: stopped, it says so and still offers the changes, each
// refused in its row for that reason; back, the refusal goes and the next press is taken, without
// the section being opened anew.
TEST_F(UsersByHand, ThePageFollowsAccountsServiceStoppingAndReturning) {
    ASSERT_TRUE(bus_.stop_mock(kAccounts));
    EXPECT_TRUE(testing::becomes([&] {
        return window_.says("AccountsService is not running on this system");
    })) << window_.tree();
    EXPECT_TRUE(testing::becomes([&] { return !window_.shown("settings.users.autologin.kim"); }));
    EXPECT_TRUE(enabled_soon("settings.users.add", true)) << window_.tree();
    ASSERT_TRUE(enabled_soon("settings.users.role.kim", true)) << window_.tree();
    ASSERT_TRUE(hands_.click("settings.users.role.kim"));
    EXPECT_TRUE(testing::becomes([&] {
        return testing::tree_shows(window_.tree(), "AccountsService is not running on this system");
    })) << window_.tree();
    EXPECT_EQ(window_.focused_id(), "settings.users.role.kim");

    start_accounts_service();
    EXPECT_TRUE(testing::becomes([&] {
        return !window_.says("AccountsService is not running on this system");
    })) << window_.tree();
    EXPECT_TRUE(
        testing::becomes([&] { return window_.shown("settings.users.autologin.kim"); }));
    // A hand that presses Add now gets the form.
    ASSERT_TRUE(hands_.click("settings.users.add"));
    EXPECT_TRUE(testing::becomes([&] { return window_.shown("users.form.full_name"); }));
}

}  // namespace users_by_hand
}  // namespace
}  // namespace settings
