// The "notifications" section read rule by rule: a rule or a focus schedule that does not read is
// kept aside and written back unchanged, and never costs the other rules.

#include "preferences/notification_section.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"
#include "log/capture.hpp"
#include "preferences/preferences.hpp"

namespace settings {
namespace {

using mirn::json::Value;
using mirn::settings_store::notification_policy::AppNotificationRule;
using mirn::settings_store::notification_policy::FocusSchedule;

// Parses section text into a tree; the cases here pass only well-formed JSON.
Value parse(std::string_view text) { return *mirn::json::read<Value>(text); }

NotificationPrefs read_section(std::string_view text) {
    return read_notification_section(parse(text));
}

// Writes the section and renders it as text, so the tests can search for members in it.
std::string written(const NotificationPrefs& prefs) {
    return mirn::json::write(*write_notification_section(prefs));
}

TEST(NotificationSection, ReadsEachRuleAndTheScheduleOnTheirOwn) {
    struct Case {
        const char* name;
        const char* section;
        std::size_t rules;
        std::size_t kept_aside;
        bool focus_kept_aside;
    };
    // rules counts the per_app entries that read; kept_aside counts those that did not. The
    // ten-element array, the muted_until of 1.5 and the string banners each put one rule aside,
    // while "b" still reads. A start_minute of 1500, past the 1440 minutes of a day, is still
    // read.
    const Case cases[] = {
        {"empty rule is the default", R"({"per_app": {"a": {}}})", 1, 0, false},
        {"unknown member skipped", R"({"per_app": {"a": {"colour": 1}}})", 1, 0, false},
        {"array form", R"({"per_app": {"a": [true]}})", 1, 0, false},
        {"array too long",
         R"({"per_app": {"a": [null,null,null,null,null,null,1,1,1,1], "b": {}}})", 1, 1, false},
        {"fraction for a time", R"({"per_app": {"a": {"muted_until": 1.5}, "b": {}}})", 1, 1,
         false},
        {"wrong type", R"({"per_app": {"a": {"banners": "yes"}, "b": {}}})", 1, 1, false},
        {"mask out of range", R"({"focus": {"weekdays": 300}, "per_app": {"b": {}}})", 1, 0, true},
        {"minute beyond the day reads", R"({"focus": {"start_minute": 1500}})", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NotificationPrefs prefs = read_section(c.section);
        EXPECT_EQ(prefs.per_app.size(), c.rules);
        EXPECT_EQ(prefs.unreadable_rules.size(), c.kept_aside);
        EXPECT_EQ(prefs.unreadable_focus.has_value(), c.focus_kept_aside);
    }
    // In the array form, the first element fills banners.
    EXPECT_EQ(read_section(R"({"per_app": {"a": [true]}})").per_app.at("a"),
              AppNotificationRule{.banners = true});
    EXPECT_EQ(read_section(R"({"focus": {"start_minute": 1500}})").focus.start_minute, 1500);
    // A schedule that does not read leaves focus at its default, but do_not_disturb beside it
    // still reads.
    EXPECT_EQ(read_section(R"({"focus": {"weekdays": 300}, "do_not_disturb": true})").focus,
              FocusSchedule{});
    EXPECT_TRUE(
        read_section(R"({"focus": {"weekdays": 300}, "do_not_disturb": true})").do_not_disturb);
    EXPECT_EQ(read_section(R"({"focus": {"enabled": true}})").focus,
              FocusSchedule{.enabled = true});
}

TEST(NotificationSection, AKeptAsideRuleIsWrittenBackUnchangedInIdOrderWithOneWarning) {
    mirn::log::CaptureForTesting log;
    NotificationPrefs prefs =
        read_section(R"({"per_app": {"org.b": {"muted_until": 1.5}, "org.a": {"sounds": false}},
                 "focus": {"weekdays": 300}})");
    // Two events: one for the kept-aside rule "org.b" and one for the kept-aside schedule.
    ASSERT_EQ(log.events().size(), 2U);
    EXPECT_TRUE(log.mentions("org.b"));
    // Rules added after reading are written in byte order of id, together with the kept-aside one:
    // "Org.z" < "org.a" < "org.b" < "org.c".
    prefs.per_app["org.c"].banners = true;
    prefs.per_app["Org.z"] = {};
    const std::string text = written(prefs);
    const auto b = text.find(R"("org.b":{"muted_until":1.5})");
    ASSERT_NE(b, std::string::npos) << text;
    EXPECT_LT(text.find("\"Org.z\""), text.find("\"org.a\"")) << "byte order: capitals first";
    EXPECT_LT(text.find("\"org.a\""), b);
    EXPECT_LT(b, text.find("\"org.c\""));
    EXPECT_NE(text.find(R"("focus":{"weekdays":300})"), std::string::npos) << text;

    // Once the schedule is the person's again, it replaces the kept one.
    prefs.unreadable_focus.reset();
    prefs.focus.enabled = true;
    EXPECT_NE(written(prefs).find(R"("focus":{"enabled":true)"), std::string::npos);
}

TEST(NotificationSection, APerAppMemberThatIsNoObjectIsKeptWhole) {
    // A per_app that is an array gives no rules, but it is written back as it was.
    const NotificationPrefs prefs = read_section(R"({"per_app": [1, 2]})");
    EXPECT_TRUE(prefs.per_app.empty());
    EXPECT_NE(written(prefs).find(R"("per_app":[1,2])"), std::string::npos);
}

TEST(NotificationSection, ASaveOfAnotherSectionKeepsEveryRule) {
    // "bad" does not read because banners is 1, yet merging a change to another section into "{}"
    // still writes it. Parsing the result again gives the same notification prefs.
    const Preferences prefs = parse_preferences(
        R"({"notifications": {"per_app": {"good": {"banners": false}, "bad": {"banners": 1}}}})");
    EXPECT_EQ(prefs.notifications.per_app.at("good").banners, false);
    Preferences changed = prefs;
    changed.appearance.high_contrast = true;
    const std::string text = *merge_preferences_json(changed, "{}");
    EXPECT_NE(text.find("\"bad\""), std::string::npos) << text;
    EXPECT_EQ(parse_preferences(text).notifications, prefs.notifications);
}

}  // namespace
}  // namespace settings
