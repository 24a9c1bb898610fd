// The Notifications pane in the window: what it seeds, how per-application choices become
// explicit, the mute, outside changes, and what it stores.

#include "panes/notifications/notifications_pane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "log/capture.hpp"
#include "panes/notifications/notification_labels.hpp"
#include "panes/notifications/notifications_setting_store.hpp"
#include "payloads/payload.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "resources/setting_dispatch.hpp"
#include "settings_store/document_watch.hpp"
#include "rt/clock.hpp"
#include "panes/kit/control_saves.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/linked_settings.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {
namespace {

namespace fs = std::filesystem;
using mirn::collab::ObjId;
using mirn::settings_store::notification_policy::AppNotificationRule;
using panes::notifications::NotificationsPane;

constexpr std::string_view kChat = "org.example.Chat";

// The factory passed to PaneFixture runs on every rebuild and resets pane_, so after open() pane_
// points at the pane currently shown and never at one already replaced.
class NotificationsPaneTest : public ::testing::Test {
  protected:
    NotificationsPaneTest()
        : fixture_(
              [this](const PaneInputs&) {
                  auto pane = std::make_unique<NotificationsPane>();
                  pane_ = pane.get();
                  return pane;
              },
              Section::Notifications) {}

    // An installed graphical package.
    void install(const std::string& id, const std::string& name) {
        // Writes a package folder under the test home holding a bin/app file and a manifest of
        // kind app with a gui entrypoint. This is the shape the pane lists as an installed
        // application.
        const fs::path folder = fixture_.home().root() / "data/mirn/packages" / id;
        fs::create_directories(folder / "bin");
        std::ofstream(folder / "bin/app") << "#!/bin/false\n";
        std::ofstream(folder / "manifest.json")
            << R"({"id": ")" << id << R"(", "kind": "app", "display_name": ")" << name
            << R"(", "entrypoint": {"gui": "bin/app"}})";
    }
    // Replaces the settings file as a whole, creating its folder first. It seeds the file before
    // open(), or stands in for another program's save while the pane is open.
    void write_settings(const std::string& text) {
        fs::create_directories(fixture_.home().settings_file().parent_path());
        std::ofstream(fixture_.home().settings_file()) << text;
    }
    // Rebuilds the pane so that it reads the files as they are now, then settles so its seeding
    // and any saves finish before the test checks.
    void open() {
        fixture_.rebuild_pane();
        fixture_.settle();
    }
    // Applies a SetSetting straight to the document, as an outside program would, without passing
    // through the notifications store. A failed ASSERT here only leaves this helper; the test goes
    // on.
    void from_outside(std::string key, actions::SettingValue value) {
        const actions::SettingsAction action = actions::setting::SetSetting{std::move(key), value};
        auto typed = decode_settings_action(actions::operation_json(action));
        ASSERT_TRUE(typed.has_value());
        ASSERT_TRUE((*typed)->apply(fixture_.document()).has_value());
    }
    // Reads a boolean member at the document root. Tests compare the result with kDocTrue and
    // kDocFalse.
    std::uint8_t flag(std::string_view key) {
        return doc_bool(fixture_.document(), ObjId::root(), key);
    }
    // Loads from disk on every call, so checks see what was saved, not what the pane holds in
    // memory.
    NotificationPrefs stored() { return load_preferences().notifications; }
    static std::string app_key(std::string_view field) {
        return panes::notifications::notification_app_control_id(kChat, field);
    }

    // Pointing XDG_DATA_DIRS at a folder that does not exist leaves only the test's own packages
    // visible. Members are built in declaration order, so this is set before fixture_ builds the
    // pane.
    ScopedEnv data_dirs_{"XDG_DATA_DIRS", "/nonexistent-mirn-data"};
    NotificationsPane* pane_ = nullptr;
    PaneFixture fixture_;
};

// The file holds values the page cannot show exactly: 1430 is labelled 23:00, and weekdays 5 is
// labelled Every day. Each boolean is seeded both into its setting and into its ".edit" mirror.
TEST_F(NotificationsPaneTest, SeedsTheDocumentAndWithoutApplicationsShowsTheHint) {
    write_settings(R"({"notifications": {"show_previews": false,
                       "focus": {"start_minute": 1140, "end_minute": 1430, "weekdays": 5}}})");
    open();
    EXPECT_EQ(flag("notifications.show_previews"), kDocFalse);
    EXPECT_EQ(flag("notifications.show_previews.edit"), kDocFalse);
    EXPECT_EQ(doc_text(fixture_.document(), ObjId::root(), "notifications.focus.start"), "18:00");
    EXPECT_EQ(doc_text(fixture_.document(), ObjId::root(), "notifications.focus.end"), "23:00");
    EXPECT_EQ(doc_text(fixture_.document(), ObjId::root(), "notifications.focus.days"),
              "Every day");
    const auto texts = page_texts(fixture_.driver().root());
    EXPECT_NE(std::ranges::find(texts,
                                "Per-application controls appear after a packaged "
                                "application is installed."),
              texts.end());
    // Nothing changed, so the stored odd values stay.
    EXPECT_EQ(stored().focus.start_minute, 1140);
    // Stored values are compared only after open(), so this checks that seeding alone wrote
    // nothing back.
    EXPECT_EQ(stored().focus.weekdays, 5);
}

TEST_F(NotificationsPaneTest, AnApplicationsChoiceStaysExplicitAndEveryListedAppGetsARule) {
    install(std::string(kChat), "Chat");
    install("org.example.Mail", "Mail");
    write_settings(R"({"notifications": {"per_app": {"org.gone.Old": {"priority": true}}}})");
    open();
    // Chat, Mail and org.gone.Old give three entries: a stored rule keeps an application listed
    // after it is uninstalled.
    EXPECT_EQ(pane_->apps().size(), 3U) << "a rule keeps an uninstalled application listed";
    EXPECT_EQ(flag(app_key("banners")), kDocTrue);

    // Chat's toggle starts on, following the global default, so the first click stores an explicit
    // false for Chat, and the second click an explicit true.
    fixture_.activate(app_key("banners"), "click");
    fixture_.settle();
    EXPECT_EQ(stored().per_app.at(std::string(kChat)).banners, false);
    fixture_.activate(app_key("banners"), "click");
    fixture_.settle();
    const NotificationPrefs prefs = stored();
    EXPECT_EQ(prefs.per_app.at(std::string(kChat)).banners, true) << "explicit, not null";
    // Saving Chat's rule also writes an empty default rule for Mail, and keeps Old's priority as
    // it was.
    EXPECT_EQ(prefs.per_app.at("org.example.Mail"), AppNotificationRule{});
    EXPECT_TRUE(prefs.per_app.at("org.gone.Old").priority);
    EXPECT_TRUE(node_with_id(fixture_.driver().root(), app_key("priority")).has_value());
}

// An application's toggle shows what is in effect for it: the global choice while it has none of
// its own, whichever way the global one goes, and its own choice whatever the global one says.
TEST_F(NotificationsPaneTest, AnApplicationsToggleShowsTheChoiceInEffect) {
    // Two clicks give Mail a choice of its own that happens to equal the global one. The loop then
    // shows that Mail keeps it, while Chat, with no choice of its own, tracks the global switch.
    install(std::string(kChat), "Chat");
    install("org.example.Mail", "Mail");
    open();
    const std::string mail = panes::notifications::notification_app_control_id("org.example.Mail",
                                                                               "banners");
    // Mail's own choice, the same as the global one.
    fixture_.activate(mail, "click");
    fixture_.settle();
    fixture_.activate(mail, "click");
    fixture_.settle();
    ASSERT_EQ(stored().per_app.at("org.example.Mail").banners, true);

    struct Step {
        const char* how;
        bool banners;
    };
    for (const Step step : {Step{"off on the page", false}, Step{"on on the page", true},
                            Step{"off from outside", false}, Step{"on from outside", true}}) {
        // A step whose name ends in "page" clicks the global switch on the page; the others set
        // the document key from outside.
        if (std::string_view(step.how).ends_with("page")) {
            fixture_.activate("notifications.banners", "click");
        } else {
            from_outside("notifications.show_banners", actions::setting_value::Bool{step.banners});
        }
        fixture_.settle();
        EXPECT_EQ(stored().show_banners, step.banners) << step.how;
        EXPECT_EQ(flag(app_key("banners")), step.banners ? kDocTrue : kDocFalse) << step.how;
        EXPECT_EQ(flag(mail), kDocTrue) << step.how;
        EXPECT_EQ(stored().per_app.at(std::string(kChat)).banners, std::nullopt)
            << step.how << ": following the global choice makes no choice of Chat's own";
    }
}

// These keys are written into the document before any pane exists. open() must read them, turn
// them into Chat's stored rule (the mute label becomes an end time), and leave Mail's rule at its
// default.
TEST_F(NotificationsPaneTest, ValuesSetFromOutsideBeforeThePaneIsShownAreApplied) {
    install(std::string(kChat), "Chat");
    install("org.example.Mail", "Mail");
    from_outside(app_key("banners"), actions::setting_value::Bool{false});
    from_outside(app_key("priority"), actions::setting_value::Bool{true});
    from_outside(app_key("mute"), actions::setting_value::Text{"For 1 hour"});
    open();
    const NotificationPrefs prefs = stored();
    const AppNotificationRule& chat = prefs.per_app.at(std::string(kChat));
    EXPECT_EQ(chat.banners, false);
    EXPECT_TRUE(chat.priority);
    EXPECT_TRUE(chat.muted_until.has_value());
    EXPECT_EQ(prefs.per_app.at("org.example.Mail"), AppNotificationRule{});
    EXPECT_EQ(flag(app_key("banners")), kDocFalse);
    // Previews were never set for Chat, so its toggle follows the global default, which is on.
    EXPECT_EQ(flag(app_key("previews")), kDocTrue);
}

// Through the program's store, as automation sends it: an application's choice is stored before
// it is answered, and the open page shows it; a mute no choice names is refused and not shown.
TEST_F(NotificationsPaneTest, ARuleSetFromOutsideIsStoredBeforeItIsAnsweredAndShown) {
    // Here send decodes through store_notifications_setting, so the save happens inside apply. The
    // stored check runs before settle to show that the store is written before the call returns.
    install(std::string(kChat), "Chat");
    open();
    const auto send = [&](std::string key, actions::SettingValue value) {
        const actions::SettingsAction action = actions::setting::SetSetting{std::move(key), value};
        auto typed = decode_settings_action(actions::operation_json(action),
                                            panes::notifications::store_notifications_setting);
        EXPECT_TRUE(typed.has_value());
        return (*typed)->apply(fixture_.document());
    };
    ASSERT_TRUE(send(app_key("sounds"), actions::setting_value::Bool{false}).has_value());
    EXPECT_EQ(stored().per_app.at(std::string(kChat)).sounds, false) << "answered before stored";
    fixture_.settle();
    EXPECT_EQ(node_with_id(fixture_.driver().root(), app_key("sounds"))->checked, false);

    // "For a week" is not one of the mute labels, so apply refuses it with setting_refused_text
    // for that key. The document falls back to Not muted and no end is stored.
    const auto refused = send(app_key("mute"), actions::setting_value::Text{"For a week"});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, setting_refused_text(app_key("mute")));
    fixture_.settle();
    EXPECT_EQ(doc_text(fixture_.document(), ObjId::root(), app_key("mute")), "Not muted");
    EXPECT_FALSE(stored().per_app.at(std::string(kChat)).muted_until.has_value());
}

// Forty applications make a list far longer than the window. Only cards near the visible area are
// built, yet activating a control on an unbuilt card still completes: the card is built for that
// press.
TEST_F(NotificationsPaneTest, ACardFarBelowTheWindowIsBuiltWhenItsControlIsPressed) {
    constexpr int kApps = 40;
    for (int i = 0; i < kApps; ++i) {
        install("org.example.App" + std::to_string(100 + i), "App " + std::to_string(100 + i));
    }
    open();
    // The card before the last: the list's last card stays built, for Shift+Tab to enter the
    // list from below.
    constexpr int kFar = kApps - 2;
    // kFar is 38, so the card is "org.example.App138".
    const std::string last = panes::notifications::notification_app_control_id(
        "org.example.App" + std::to_string(100 + kFar), "sounds");
    EXPECT_FALSE(node_with_id(fixture_.driver().root(), last).has_value())
        << "only the cards near the window are built";

    const auto pressed = fixture_.activate(last, "click");
    EXPECT_EQ(pressed.state, mirn::ui::host::OutcomeState::Completed)
        << pressed.message.value_or("");
    fixture_.settle();
    EXPECT_EQ(stored().per_app.at("org.example.App" + std::to_string(100 + kFar)).sounds, false);
    EXPECT_EQ(flag(last), kDocFalse);
}

TEST(NotificationsPageFrame, TheApplicationCardsAtFullLength) {
    ScopedEnv data_dirs{"XDG_DATA_DIRS", "/nonexistent-mirn-data"};
    // A 1280 by 2600 frame is tall enough to build every card at once. The file mixes a global
    // previews-off choice with per-application rules, so the cards show both description lines
    // checked below. save_frame writes the page's image.
    PaneFixture tall([](const PaneInputs&) { return std::make_unique<NotificationsPane>(); },
                     Section::Notifications, {1280, 2600});
    fs::create_directories(tall.home().settings_file().parent_path());
    std::ofstream(tall.home().settings_file())
        << R"({"notifications": {"show_previews": false, "per_app": {
               "org.example.Chat": {"banners": true, "previews": true, "priority": true},
               "org.example.Mail": {"muted_until": 9000000000}}}})";
    tall.rebuild_pane();
    tall.settle();
    const auto texts = page_texts(tall.driver().root());
    EXPECT_NE(std::ranges::find(texts, "Banners and their contents are currently allowed."),
              texts.end());
    EXPECT_NE(std::ranges::find(texts, "Banners are allowed with their contents hidden."),
              texts.end());
    tall.save_frame("notifications_with_apps");
}

// Setting For 8 hours stores now plus 28800 seconds. The upper bound allows 5 seconds for the test
// to run.
TEST_F(NotificationsPaneTest, AMuteStoresItsEndAndTheSameLabelAgainChangesNothing) {
    install(std::string(kChat), "Chat");
    open();
    const auto before = static_cast<std::int64_t>(mirn::rt::unix_now_secs());
    from_outside(app_key("mute"), actions::setting_value::Text{"For 8 hours"});
    fixture_.settle();
    const auto until = stored().per_app.at(std::string(kChat)).muted_until;
    ASSERT_TRUE(until.has_value());
    EXPECT_GE(*until, before + 28800);
    EXPECT_LE(*until, before + 28800 + 5);

    // The same label again is not a new mute: another program's shorter mute, which the page
    // follows and labels the same, stays.
    const std::int64_t shorter = before + 7200;
    // This stands in for another program's save of an end two hours ahead. Setting the same 8-hour
    // label again must leave it as it is.
    write_settings(R"({"notifications": {"per_app": {"org.example.Chat": {"muted_until": )" +
                   std::to_string(shorter) + "}}}}");
    fixture_.settle();
    from_outside(app_key("mute"), actions::setting_value::Text{"For 8 hours"});
    fixture_.settle();
    EXPECT_EQ(stored().per_app.at(std::string(kChat)).muted_until, shorter);

    // An unknown label is ignored, and the shorter end stays. Not muted clears the end altogether.
    from_outside(app_key("mute"), actions::setting_value::Text{"For a week"});
    fixture_.settle();
    EXPECT_EQ(stored().per_app.at(std::string(kChat)).muted_until, shorter);
    from_outside(app_key("mute"), actions::setting_value::Text{"Not muted"});
    fixture_.settle();
    EXPECT_EQ(stored().per_app.at(std::string(kChat)).muted_until, std::nullopt);
}

// While another program holds the settings, an application's own switch and its mute wait in
// their own controls, and the line under them tells the rule in force, not the one waiting.
TEST_F(NotificationsPaneTest, AnApplicationsChoiceWaitingForTheLockShowsWaitingAndTheRuleInForce) {
    install(std::string(kChat), "Chat");
    open();
    const std::string in_force = "Banners and their contents are currently allowed.";
    ASSERT_TRUE(shows_text_beginning(fixture_.pane(), in_force));
    // Holding the settings lock from outside makes every save wait.
    HeldPreferencesLock other(fixture_.home().settings_file());
    ASSERT_TRUE(other.held());
    fixture_.activate(app_key("banners"), "click");
    // Only turn is used while the lock is held, since the saves cannot finish until it is
    // released.
    fixture_.turn();
    fixture_.activate(app_key("mute"), "set-value", "For 8 hours");
    fixture_.turn();
    // Both the switch and the mute carry kWaitingNote in their descriptions, while the line under
    // them still shows the rule on disk.
    for (const std::string& id : {app_key("banners"), app_key("mute")}) {
        EXPECT_NE(node_with_id(fixture_.pane(), id)->description.value_or("").find(
                      panes::kWaitingNote),
                  std::string::npos)
            << id;
    }
    EXPECT_TRUE(shows_text_beginning(fixture_.pane(), in_force));
    EXPECT_FALSE(shows_text_beginning(fixture_.pane(), "Notifications go to history"));
    other.release();
    // turn_until keeps turning until the pane is idle, which is when the waiting saves reach the
    // file. After that the line tells the new rule, and the waiting note is gone.
    ASSERT_TRUE(turn_until([&] { fixture_.turn(); }, [&] { return fixture_.idle(); }));
    fixture_.settle();
    EXPECT_EQ(stored().per_app.at(std::string(kChat)).banners, false);
    EXPECT_TRUE(shows_text_beginning(fixture_.pane(), "Notifications go to history"));
    EXPECT_FALSE(node_with_id(fixture_.pane(), app_key("banners"))->description.value_or("").contains(
        "Not saved yet"));
}

TEST_F(NotificationsPaneTest, AnOutsideChangeIsMirroredIntoItsControlAndSaved) {
    open();
    from_outside("notifications.show_banners", actions::setting_value::Bool{false});
    fixture_.settle();
    // The outside value is copied into the ".edit" mirror that the control shows, and stored. The
    // Delivery summary follows it.
    EXPECT_EQ(flag("notifications.show_banners.edit"), kDocFalse);
    EXPECT_FALSE(stored().show_banners);
    EXPECT_EQ(value_after(fixture_.driver().root(), "Delivery"), "Banners off");

    fixture_.activate("notifications.dnd", "click");
    fixture_.settle();
    EXPECT_TRUE(stored().do_not_disturb);
    EXPECT_EQ(flag("notifications.do_not_disturb"), kDocTrue);
    EXPECT_EQ(value_after(fixture_.driver().root(), "Delivery"), "Silenced");

    // Weekdays is stored as mask 31. "25:00" is stored as 1320, and its ".edit" mirror shows
    // 22:00.
    from_outside("notifications.focus.days", actions::setting_value::Text{"Weekdays"});
    fixture_.settle();
    EXPECT_EQ(stored().focus.weekdays, 31);
    from_outside("notifications.focus.start", actions::setting_value::Text{"25:00"});
    fixture_.settle();
    EXPECT_EQ(stored().focus.start_minute, 1320);
    EXPECT_EQ(doc_text(fixture_.document(), ObjId::root(), "notifications.focus.start.edit"),
              "22:00");
}

// The document is a link into a dotfiles folder: another program's save replaces the file there,
// and the page shows it all the same.
TEST_F(NotificationsPaneTest, AnotherProgramsChangeOfALinkedDocumentIsShown) {
    // As the application runs it, so that only the link stands between the page and the save.
    const auto watch = mirn::settings_store::watch_document([] {});
    // The settings file becomes a link into a dotfiles folder. The other program's save replaces
    // the target file, not the link itself, which still stands afterwards.
    const fs::path target = link_settings_into_dotfiles(fixture_.home());
    open();
    ASSERT_FALSE(pane_->prefs().do_not_disturb);
    // After settle, both the pane's preferences and the dnd flag in the document show the outside
    // change.
    save_linked_as_another_program(
        target, [](Preferences& prefs) { prefs.notifications.do_not_disturb = true; });
    ASSERT_TRUE(fs::is_symlink(fixture_.home().settings_file()));
    fixture_.settle();
    EXPECT_TRUE(pane_->prefs().do_not_disturb);
    EXPECT_EQ(flag(panes::notifications::kDndKey), kDocTrue);
}

// org.bad's rule does not read, and the log mentions it by id. Saving another change must still
// leave its text as it was in the file, next to Chat's readable rule.
TEST_F(NotificationsPaneTest, AnUnreadableRuleSurvivesTheSaveOfAnotherChange) {
    install(std::string(kChat), "Chat");
    write_settings(R"({"notifications": {"per_app": {
        "org.example.Chat": {"sounds": false}, "org.bad": {"banners": "loud"}}}})");
    mirn::log::CaptureForTesting log;
    open();
    EXPECT_TRUE(log.mentions("org.bad"));
    fixture_.activate("notifications.dnd", "click");
    fixture_.settle();
    const std::string text = read_text(fixture_.home().settings_file());
    EXPECT_NE(text.find(R"("banners": "loud")"), std::string::npos) << text;
    EXPECT_EQ(stored().per_app.at(std::string(kChat)).sounds, false);
    EXPECT_TRUE(stored().do_not_disturb);
}

// A document where a member repeats falls back as the records say, and the next change is saved
// all the same: a section that does not read is written anew, and a document that is unusable
// as a whole is moved aside once. Every later change is saved too.
TEST_F(NotificationsPaneTest, AfterARepeatedMemberEveryChangeIsSavedAgain) {
    // The first document repeats a member inside one rule, the second repeats the whole
    // notifications section. For each, two changes must both be stored with no persist failure
    // logged, and at most one file besides settings.json and its lock may appear. The folder is
    // removed at the end, so the next document starts from nothing.
    const char* documents[] = {
        R"({"notifications": {"per_app": {"mail": {"banners": true, "banners": false}}}})",
        R"({"notifications": {"show_badges": true}, "notifications": {"show_badges": false}})",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        write_settings(document);
        open();
        mirn::log::CaptureForTesting log;
        fixture_.activate("notifications.dnd", "click");
        fixture_.settle();
        EXPECT_TRUE(stored().do_not_disturb);
        fixture_.activate("notifications.badges", "click");
        fixture_.settle();
        EXPECT_FALSE(stored().show_badges);
        EXPECT_TRUE(stored().do_not_disturb);
        EXPECT_EQ(log.count("failed to persist notification prefs"), 0U);
        std::size_t aside = 0;
        for (const auto& entry :
             fs::directory_iterator(fixture_.home().settings_file().parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name != "settings.json" && name != "settings.json.lock") ++aside;
        }
        EXPECT_LE(aside, 1U);
        fs::remove_all(fixture_.home().settings_file().parent_path());
    }
}

// Nothing was stored, so nothing of the change stays shown: the toggle goes back to what is
// stored, and the page says the change was not saved.
TEST_F(NotificationsPaneTest, AFailedSaveShowsWhatIsStoredAndSaysSo) {
    open();
    // Putting a directory where the settings file belongs makes every save fail.
    fs::remove(fixture_.home().settings_file());
    fs::create_directories(fixture_.home().settings_file());
    mirn::log::CaptureForTesting log;
    fixture_.activate("notifications.badges", "click");
    fixture_.settle();
    EXPECT_EQ(log.count("failed to persist notification prefs"), 1U);
    // The failed click leaves show_badges on in the pane, in its ".edit" mirror and in the checked
    // toggle, and the page says the change was not saved.
    EXPECT_TRUE(pane_->prefs().show_badges);
    EXPECT_EQ(flag("notifications.show_badges.edit"), kDocTrue);
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "notifications.badges")->checked, true);
    EXPECT_TRUE(
        shows_text_beginning(fixture_.driver().root(),
                             "\"Show notification badges\" was not saved: "));
    EXPECT_TRUE(fs::exists(fixture_.save_frame("notifications_page_not_saved")));

    // The next change that is saved takes the notice away.
    fs::remove(fixture_.home().settings_file());
    fixture_.activate("notifications.badges", "click");
    fixture_.settle();
    EXPECT_FALSE(pane_->prefs().show_badges);
    EXPECT_FALSE(load_preferences().notifications.show_badges);
    EXPECT_FALSE(
        shows_text_beginning(fixture_.driver().root(), "\"Show notification badges\" was not saved"));
}

}  // namespace
}  // namespace settings::testing
