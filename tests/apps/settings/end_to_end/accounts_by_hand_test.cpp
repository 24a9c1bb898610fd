// The External Accounts page used by hand in a window on an X server of the test's own: presses
// and keys go through the server's XTest extension to the rectangles the window's accessibility
// tree reports, while another program writes the account store under it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/accessibility_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/screen_reader_run.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace accounts_by_hand {

using nlohmann::json;
using namespace std::chrono_literals;

json calendar(const std::string& id, const std::string& name) {
    return {{"id", id},
            {"type_id", "caldav"},
            {"display_name", name},
            {"config",
             {{"display_name", name},
              {"server_url", "https://dav.example.com/cal/"},
              {"username", "kim"}}}};
}

class AccountsByHand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        write_store(json::array({calendar("caldav-team", "Team calendar")}));
        std::vector<std::string> env;
        if (a11y_) {
            ASSERT_FALSE(a11y_->address().empty()) << "the accessibility bus did not start";
            env = a11y_->program_env();
        }
        ASSERT_TRUE(app_.start(x_.display(), env)) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        // Lower in the sidebar than the window shows: opened as a link would open it.
        ASSERT_EQ(
            testing::finished(
                app_, testing::invoke(app_, std::string("settings.section:") + "external_accounts",
                                      "open", "{}"))["state"],
            "completed");
        ASSERT_TRUE(testing::becomes([&] { return window_.says("Team calendar"); }))
            << window_.tree();
    }

    std::filesystem::path store() const {
        return app_.home() / "config" / "mirn" / "accounts" / "accounts.json";
    }
    // As another program saves it: whole, under a new name, then moved over the old one.
    void write_store(const json& accounts) {
        std::filesystem::create_directories(store().parent_path());
        const std::filesystem::path next = store().string() + ".next";
        std::ofstream(next) << json{{"accounts", accounts}, {"active", json::object()}}.dump(2);
        std::filesystem::rename(next, store());
    }

    testing::Xvfb x_;
    // Made by a test that listens as a screen reader does, before the program starts.
    std::optional<testing::AccessibilityBus> a11y_;
    testing::RunningApp app_;
    testing::Window window_{app_};
    testing::XHands hands_{x_.display(), app_};
};

// The same page with a screen reader listening.
class AccountsHeard : public AccountsByHand {
  protected:
    void SetUp() override {
        a11y_.emplace();
        AccountsByHand::SetUp();
    }
    json reader(const std::vector<std::string>& command) {
        return testing::screen_reader(*a11y_, app_, x_.display(), command);
    }
};

// The form opens at the top of the page with the keyboard in its first field: what is typed
// lands there.
TEST_F(AccountsByHand, AddAccountGivesTheFormTheKeyboard) {
    ASSERT_TRUE(hands_.click("settings.accounts.add.webdav"));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused("accounts.form.name"); }))
        << window_.tree();
    ASSERT_TRUE(hands_.type("Team files"));
    EXPECT_TRUE(testing::becomes([&] {
        const json name = testing::node_with_id(window_.tree(), "accounts.form.name");
        return name.is_object() && name["value"] == "Team files";
    })) << window_.tree();
}

// "Remove" asks its question under the account's row, in view, with the keyboard on the way
// back, so that a second Return keeps the account: the question opened at the page's top, above
// the window, and left the keyboard on Remove.
TEST_F(AccountsByHand, RemoveAsksUnderItsRowWithTheKeyboardOnTheWayBack) {
    const std::string remove = "settings.accounts.remove.caldav-team";
    const std::string cancel = "settings.accounts.remove.cancel";
    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(cancel); })) << window_.focused_id();
    json question;
    ASSERT_TRUE(testing::becomes([&] {
        question = testing::find_node(window_.tree(), [](const json& node) {
                       return node["label"].get<std::string>().find(
                                  "will be removed from this device") != std::string::npos;
                   }).value_or(json());
        return question.is_object();
    })) << window_.tree();
    const json pressed = window_.node(remove);
    EXPECT_GE(question["bounds"][1].get<double>(), pressed["bounds"][3].get<double>())
        << question << pressed;
    EXPECT_GE(pressed["bounds"][1].get<double>(), 0.0) << pressed;
    // The second Return, once the question is heard, keeps the account.
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    EXPECT_TRUE(testing::becomes([&] { return !window_.shown(cancel); })) << window_.tree();
    EXPECT_TRUE(window_.says("Team calendar"));
    // The way back gives the keyboard back to the Remove that asked.
    EXPECT_TRUE(testing::becomes([&] { return window_.focused(remove); })) << window_.focused_id();
}

// Confirmed, a removal is said in words by the control that took the row's place (the next
// account's Remove, or the kind's "Add account" after the last), which holds the keyboard: the
// row went with the confirmation, and the page said nothing of it.
TEST_F(AccountsByHand, AConfirmedRemovalIsSaidByTheControlThatTookItsPlace) {
    write_store(json::array(
        {calendar("caldav-team", "Team calendar"), calendar("caldav-home", "Home calendar")}));
    ASSERT_TRUE(testing::becomes([&] {
        return window_.shown("settings.accounts.remove.caldav-home");
    })) << window_.tree();
    struct Case {
        const char* removed;
        const char* said;
        const char* heir;
    };
    const Case cases[] = {
        {"caldav-team", "Team calendar was removed from this device.",
         "settings.accounts.remove.caldav-home"},
        {"caldav-home", "Home calendar was removed from this device.",
         "settings.accounts.add.caldav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        ASSERT_TRUE(hands_.click(std::string("settings.accounts.remove.") + c.removed));
        ASSERT_TRUE(testing::becomes([&] {
            return window_.focused("settings.accounts.remove.cancel");
        })) << window_.focused_id();
        ASSERT_TRUE(hands_.keys({"shift+Tab"}));
        ASSERT_TRUE(testing::becomes([&] {
            return window_.focused("settings.accounts.remove.confirm");
        })) << window_.focused_id();
        ASSERT_TRUE(hands_.keys({"Return"}));
        ASSERT_TRUE(testing::becomes([&] { return window_.says(c.said); })) << window_.tree();
        EXPECT_TRUE(testing::becomes([&] { return window_.focused(c.heir); }))
            << window_.focused_id();
        const auto answer = testing::find_node(
            window_.tree(), [&](const json& node) { return node.value("label", "") == c.said; });
        ASSERT_TRUE(answer.has_value());
        const json heir = window_.node(c.heir);
        EXPECT_GE((*answer)["bounds"][1].get<double>(), heir["bounds"][3].get<double>())
            << *answer << heir;
        EXPECT_TRUE(testing::save_frame(
            app_, std::string("settings-window-accounts-removed-") + c.removed));
    }
}

// Cancel gives the keyboard back to the button that opened its form: it went to whatever came
// into the form's place, the Email card's "Add account", and Return there opened another form.
TEST_F(AccountsByHand, CancelGivesTheKeyboardBackToTheButtonThatOpenedTheForm) {
    struct Case {
        const char* opener;
        const char* field;
        const char* cancel;
    };
    const Case cases[] = {
        {"settings.accounts.add.caldav", "accounts.form.name", "settings.accounts.form.cancel"},
        {"settings.accounts.edit.caldav-team", "accounts.form.name",
         "settings.accounts.form.cancel"},
        {"settings.accounts.reauth.caldav-team", "accounts.reauth.password",
         "settings.accounts.reauth.cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        ASSERT_TRUE(hands_.click(c.opener));
        ASSERT_TRUE(testing::becomes([&] { return window_.focused(c.field); }))
            << window_.focused_id();
        ASSERT_TRUE(hands_.click(c.cancel));
        ASSERT_TRUE(testing::becomes([&] { return !window_.shown(c.field); })) << window_.tree();
        EXPECT_TRUE(testing::becomes([&] { return window_.focused(c.opener); }))
            << window_.focused_id();
    }
}

// The page follows the store while it is shown: replaced by another program, then removed.
TEST_F(AccountsByHand, ThePageFollowsTheStoreReplacedOrRemoved) {
    write_store(json::array(
        {calendar("caldav-team", "Team calendar"), calendar("caldav-home", "Home diary")}));
    EXPECT_TRUE(testing::becomes([&] { return window_.says("Home diary"); })) << window_.tree();

    std::filesystem::remove(store());
    EXPECT_TRUE(testing::becomes([&] {
        return !window_.says("Team calendar") && !window_.says("Home diary");
    })) << window_.tree();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-accounts-store-removed"));
}

// A confirmed removal is heard, once: the keyboard landed under the press when the question
// went and was handed on when the answer came, between two controls shown, which a reader takes
// for the person's own move and says nothing new.
TEST_F(AccountsHeard, AConfirmedRemovalIsHeardOnce) {
    write_store(json::array(
        {calendar("caldav-team", "Team calendar"), calendar("caldav-home", "Home calendar")}));
    const std::string remove = "settings.accounts.remove.caldav-team";
    const std::string confirm = "settings.accounts.remove.confirm";
    ASSERT_TRUE(testing::becomes([&] {
        return window_.shown("settings.accounts.remove.caldav-home");
    })) << window_.tree();
    ASSERT_TRUE(hands_.click(remove));
    ASSERT_TRUE(testing::becomes([&] { return window_.shown(confirm); })) << window_.tree();
    ASSERT_EQ(reader({"focus", confirm}), json(true));
    ASSERT_TRUE(testing::becomes([&] { return window_.focused(confirm); })) << window_.focused_id();
    const std::string said = "Team calendar was removed from this device.";
    const json heard = reader({"hear", testing::kSpokenEvents, said, "key", "Return"});
    ASSERT_TRUE(testing::becomes([&] { return window_.says(said); })) << window_.tree();
    EXPECT_EQ(testing::times_told(heard, window_.tree(), said), 1) << heard.dump();
}

}  // namespace accounts_by_hand
}  // namespace
}  // namespace settings
