// Settings changed from a shell script on the real program: every call a program of its own
// (busctl, a new bus connection that ends with the call). A value the setting cannot take is
// refused at once, a value it can take is stored before it is answered whether or not its page
// is open, and two programs on one home keep each other's changes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "bounded_command/command.hpp"
#include "bounded_command/run.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::RunningApp;

constexpr const char* kRefused = "settings target is stale, unknown, or has an invalid value: ";

// One call of the action host, made as a script makes it: `busctl call` on the program's bus.
// The outcome; an object naming busctl's complaint when the call itself failed.
json one_shot(const RunningApp& app, const std::string& method, const std::string& signature,
              const std::vector<std::string>& args) {
    std::vector<std::string> argv = {
        "--address=" + app.address(), "--json=short",         "call", "io.mirn.settings",
        "/io/mirn/settings",          RunningApp::kInterface, method, signature};
    argv.insert(argv.end(), args.begin(), args.end());
    auto ran = mirn::bounded_command::run(
        "busctl", argv, mirn::bounded_command::kDefaultOutputLimit, std::chrono::seconds(10));
    if (!ran) return json{{"busctl", ran.error().text()}};
    if (ran->exit_status != 0) return json{{"busctl", ran->standard_error}};
    const json reply = json::parse(ran->standard_output, nullptr, false);
    if (!reply.is_object() || !reply.contains("data")) return json{{"busctl", "no reply"}};
    return json::parse(reply["data"][0].get<std::string>(), nullptr, false);
}

json set_setting(const RunningApp& app, const std::string& key, const json& value) {
    const json action = {{"SetSetting", {{"key", key}, {"value", value}}}};
    return one_shot(app, "Dispatch", "ss", {"settings.action", action.dump()});
}

json invoke_section(const RunningApp& app, const std::string& section, const std::string& action,
                    const json& args) {
    return one_shot(app, "Invoke", "sss", {"settings.section:" + section, action, args.dump()});
}

json text(const std::string& value) { return {{"Text", value}}; }
json flag(bool value) { return {{"Bool", value}}; }

// The value of `member` in `section` of the settings document; null while there is none.
json stored(const RunningApp& app, const char* section, const char* member) {
    const json document = testing::settings_document(app);
    if (!document.is_object() || !document.contains(section)) return nullptr;
    return document[section].value(member, json());
}

// Whether the node with that id shows `text` (as its value, or as its label for a control that
// shows its state as its label, as a shortcut recorder does), once it does within a few seconds.
bool shows(RunningApp& app, const std::string& id, const std::string& text) {
    return testing::becomes([&] {
        const json node = testing::node_with_id(testing::accessibility(app), id);
        if (!node.is_object()) return false;
        return node.value("value", json()) == text || node.value("label", json()) == text;
    });
}

class ScriptedSettings : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app_.launch()) << app_.error(); }

    RunningApp app_;
};

TEST_F(ScriptedSettings, AValueNoChoiceNamesIsRefusedAtOnceAndNothingLandsLater) {
    struct Case {
        const char* key;
        json value;
    };
    const Case cases[] = {
        {"region.currency", text("XYZ")},     {"appearance.theme", text("NoSuchTheme")},
        {"appearance.text_size", text("17")}, {"notifications.focus.start", text("07:15")},
        {"a11y.color_filter", text("Sepia")}, {"shortcuts.lock", text("Super+Hyper+L")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const json refused = set_setting(app_, c.key, c.value);
        EXPECT_EQ(refused["state"], "failed") << refused;
        EXPECT_EQ(refused["message"], std::string(kRefused) + c.key) << refused;
    }
    // A chord another shortcut holds, through the section's own action.
    const json taken =
        invoke_section(app_, "keyboard_shortcuts", "lock", {{"choice", "Super+Space"}});
    EXPECT_EQ(taken["state"], "failed") << taken;
    EXPECT_EQ(taken["message"], std::string(kRefused) + "shortcuts.lock") << taken;

    // Opening the pages later applies none of them.
    for (const char* section :
         {"region_formats", "appearance", "notifications", "accessibility", "keyboard_shortcuts"}) {
        EXPECT_EQ(invoke_section(app_, section, "open", json::object())["state"], "completed")
            << section;
    }
    ASSERT_TRUE(shows(app_, "shortcuts.lock", "Super+L"));
    EXPECT_EQ(stored(app_, "locale", "currency"), json());
    EXPECT_EQ(stored(app_, "appearance", "theme"), json());
    EXPECT_EQ(stored(app_, "shortcuts", "lock"), json());
}

TEST_F(ScriptedSettings, AShortcutSetWhileItsPageIsHiddenIsSavedBeforeItIsAnswered) {
    const json set =
        invoke_section(app_, "keyboard_shortcuts", "lock", {{"choice", "Super+Alt+L"}});
    ASSERT_EQ(set["state"], "completed") << set;
    EXPECT_EQ(stored(app_, "shortcuts", "lock"), "Alt+Super+L");
    const json vim = set_setting(app_, "shortcuts.vim_mode", flag(true));
    ASSERT_EQ(vim["state"], "completed") << vim;
    EXPECT_EQ(stored(app_, "desktop_controls", "vim_mode"), true);

    ASSERT_EQ(invoke_section(app_, "keyboard_shortcuts", "open", json::object())["state"],
              "completed");
    EXPECT_TRUE(shows(app_, "shortcuts.lock", "Alt+Super+L"));
    EXPECT_EQ(stored(app_, "shortcuts", "lock"), "Alt+Super+L");
}

// Two programs on one home, each with the section open, each told its change was saved: the
// document keeps both, and each page shows what the other stored.
TEST(TwoProgramsOnOneHome, EachKeepsTheOthersAcknowledgedChange) {
    RunningApp first;
    ASSERT_TRUE(first.launch()) << first.error();
    RunningApp second;
    ASSERT_TRUE(second.launch(
        std::chrono::seconds(20),
        {"HOME=" + first.home().string(), "XDG_CONFIG_HOME=" + (first.home() / "config").string()}))
        << second.error();

    for (RunningApp* app : {&first, &second}) {
        ASSERT_EQ(invoke_section(*app, "region_formats", "open", json::object())["state"],
                  "completed");
        ASSERT_TRUE(shows(*app, "region.currency", "USD"));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const char* currency = round % 2 == 0 ? "GBP" : "EUR";
        const char* first_day = round % 2 == 0 ? "Sunday" : "Saturday";
        ASSERT_EQ(set_setting(first, "region.currency", text(currency))["state"], "completed");
        ASSERT_EQ(stored(first, "locale", "currency"), currency);
        ASSERT_EQ(set_setting(second, "region.first_day", text(first_day))["state"], "completed");
        EXPECT_TRUE(testing::becomes([&] {
            return stored(first, "locale", "currency") == currency &&
                   stored(first, "locale", "first_day_of_week") == first_day;
        })) << testing::settings_document(first);
        EXPECT_TRUE(shows(second, "region.currency", currency));
        EXPECT_TRUE(shows(first, "region.first_day", first_day));
    }

    for (RunningApp* app : {&first, &second}) {
        ASSERT_EQ(invoke_section(*app, "notifications", "open", json::object())["state"],
                  "completed");
    }
    ASSERT_EQ(set_setting(first, "notifications.focus.start", text("06:00"))["state"], "completed");
    ASSERT_EQ(set_setting(second, "notifications.do_not_disturb", flag(true))["state"],
              "completed");
    EXPECT_TRUE(testing::becomes([&] {
        const json document = testing::settings_document(first);
        return document.contains("notifications") &&
               document["notifications"].value("do_not_disturb", false) &&
               document["notifications"]["focus"].value("start_minute", 0) == 360;
    })) << testing::settings_document(first);
}

// A focus schedule is stored as chosen, its start equal to its end included: turning 22:00-07:00
// into 07:00-22:00 takes the two plain steps, the first by the page's own control and the
// second from a script, and no third value.
TEST_F(ScriptedSettings, AScheduleIsSwappedInTwoStepsThroughAStartEqualToItsEnd) {
    ASSERT_EQ(set_setting(app_, "notifications.focus.start", text("22:00"))["state"], "completed");
    ASSERT_EQ(set_setting(app_, "notifications.focus.end", text("07:00"))["state"], "completed");
    ASSERT_EQ(invoke_section(app_, "notifications", "open", json::object())["state"], "completed");
    ASSERT_TRUE(shows(app_, "notifications.focus.start", "22:00"));

    const json picked =
        one_shot(app_, "Activate", "sss", {"notifications.focus.start", "set-value", "07:00"});
    EXPECT_NE(picked.value("state", ""), "failed") << picked;
    const auto minutes = [&] {
        const json focus = stored(app_, "notifications", "focus");
        return focus.is_object() ? std::pair(focus.value("start_minute", -1),
                                             focus.value("end_minute", -1))
                                 : std::pair(-1, -1);
    };
    EXPECT_TRUE(testing::becomes([&] { return minutes() == std::pair(420, 420); }))
        << testing::settings_document(app_);
    EXPECT_TRUE(shows(app_, "notifications.focus.start", "07:00"));

    const json later = set_setting(app_, "notifications.focus.end", text("22:00"));
    EXPECT_EQ(later["state"], "completed") << later;
    EXPECT_EQ(minutes(), std::pair(420, 1320)) << testing::settings_document(app_);
    EXPECT_TRUE(shows(app_, "notifications.focus.end", "22:00"));
    EXPECT_TRUE(shows(app_, "notifications.focus.start", "07:00"));
}

}  // namespace
}  // namespace settings
