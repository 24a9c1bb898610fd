// The Accessibility pane in the window: what it seeds, what it reads back and stores, and how
// its page follows the installed components.

#include "panes/accessibility/accessibility_pane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "app/launch.hpp"
#include "log/capture.hpp"
#include "panes/accessibility/assistive_components.hpp"
#include "payloads/payload.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "resources/setting_dispatch.hpp"
#include "settings_store/deferred_saves.hpp"
#include "settings_store/document_watch.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/linked_settings.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {
namespace {

namespace fs = std::filesystem;
using mirn::collab::ObjId;

bool shows(PaneFixture& fixture, std::string_view text) {
    const std::vector<std::string> texts = page_texts(fixture.driver().root());
    return std::ranges::find(texts, text) != texts.end();
}
using panes::accessibility::AccessibilityPane;

class AccessibilityPaneTest : public ::testing::Test {
  protected:
    AccessibilityPaneTest()
        : fixture_(
              [this](const PaneInputs&) {
                  auto pane = std::make_unique<AccessibilityPane>();
                  pane_ = pane.get();
                  return pane;
              },
              Section::Accessibility) {}

    // Stores the preferences and opens a fresh pane on them.
    void open_with(const Preferences& prefs) {
        ASSERT_TRUE(save_preferences(prefs).has_value());
        written_ = file_text();
        fixture_.rebuild_pane();
        fixture_.settle();
    }
    // Preferences whose stored values are no preset.
    static Preferences off_preset() {
        Preferences prefs;
        prefs.appearance.text_scale = 1.07;
        prefs.accessibility.cursor_size = 30;
        prefs.accessibility.switch_scan_ms = 1500;
        prefs.accessibility.screen_reader_rate = 90;
        prefs.accessibility.magnifier_zoom = 4;
        return prefs;
    }

    // A setting action from outside, as the application applies it: saved, then written into
    // the document for the page. Answers whether it was taken.
    bool from_outside(std::string key, actions::SettingValue value) {
        const actions::SettingsAction action = actions::setting::SetSetting{std::move(key), value};
        auto typed = decode_settings_action(actions::operation_json(action), store_setting);
        EXPECT_TRUE(typed.has_value());
        return typed && (*typed)->apply(fixture_.document()).has_value();
    }

    std::string file_text() { return read_text(fixture_.home().settings_file()); }
    bool saved() {
        const std::string now = file_text();
        return std::exchange(written_, now) != now;
    }
    std::optional<std::string> text(std::string_view key) {
        return doc_text(fixture_.document(), ObjId::root(), key);
    }
    void install_keyboard() {
        const fs::path folder =
            fixture_.home().root() / "data/mirn/packages" / panes::accessibility::osk_package_id();
        fs::create_directories(folder / "bin");
        std::ofstream(folder / "bin/osk") << "#!/bin/false\n";
        std::ofstream(folder / "manifest.json")
            << R"({"id": ")" << panes::accessibility::osk_package_id()
            << R"(", "kind": "service", "entrypoint": {"gui": "bin/osk"}})";
    }
    // A search path holding a speech engine.
    ScopedEnv speech_engine() {
        const fs::path bin = fixture_.home().root() / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "espeak-ng") << "#!/bin/false\n";
        return ScopedEnv("PATH", bin.string());
    }

    ScopedEnv data_dirs_{"XDG_DATA_DIRS", "/nonexistent-mirn-data"};
    ScopedEnv path_{"PATH", "/nonexistent-mirn-bin"};
    AccessibilityPane* pane_ = nullptr;
    PaneFixture fixture_;
    std::string written_;
};

TEST_F(AccessibilityPaneTest, OpeningSeedsTheLabelsAndKeepsStoredValuesThatAreNoPreset) {
    open_with(off_preset());
    EXPECT_FALSE(saved()) << "opening the page rewrote the preferences";
    EXPECT_EQ(pane_->prefs(), off_preset().accessibility);
    EXPECT_EQ(pane_->appearance().text_scale, 1.07);
    EXPECT_EQ(text("a11y.text_size"), "Default");
    EXPECT_EQ(text("a11y.cursor_size"), "Default");
    EXPECT_EQ(text("a11y.switch_scan"), "Manual");
    EXPECT_EQ(text("a11y.reader_rate"), "Default");
    EXPECT_EQ(text("a11y.magnifier"), "Off");
    EXPECT_EQ(text("a11y.color_filter"), "Off");
    EXPECT_EQ(text("a11y.switch_keys"), "F6 / F7");
    EXPECT_EQ(text("a11y.reader_voice"), "System voice");
    EXPECT_EQ(doc_bool(fixture_.document(), ObjId::root(), "a11y.sticky_keys"), kDocFalse);
    // A new pane over the same document reads its own labels back as no change either.
    fixture_.rebuild_pane();
    fixture_.settle();
    EXPECT_FALSE(saved());
}

TEST_F(AccessibilityPaneTest, TextsReadBackByTheTablesRules) {
    struct Case {
        const char* key;
        const char* text;
        std::function<bool(const AccessibilityPrefs&, const AppearancePrefs&)> holds;
        bool saves;
    };
    const Case cases[] = {
        // A text no choice names stands for no value: nothing changes, resting values included.
        {"a11y.reader_rate", "Huge", [](auto& a, auto&) { return a.screen_reader_rate == 90; },
         false},
        {"a11y.magnifier", "Huge", [](auto& a, auto&) { return a.magnifier_zoom == 4; }, false},
        {"a11y.switch_scan", "Huge", [](auto& a, auto&) { return a.switch_scan_ms == 1500; },
         false},
        {"a11y.reader_rate", "Fast", [](auto& a, auto&) { return a.screen_reader_rate == 140; },
         true},
        {"a11y.color_filter", "Protanopia",
         [](auto& a, auto&) { return a.color_filter == ColorFilter::None; }, false},
        {"a11y.reader_voice", "Male",
         [](auto& a, auto&) { return a.screen_reader_voice == ScreenReaderVoice::System; }, false},
        {"a11y.switch_keys", "Tab / Enter",
         [](auto& a, auto&) { return a.switch_key_pair == SwitchKeyPair::F6F7; }, false},
        {"a11y.cursor_size", "Huge", [](auto& a, auto&) { return a.cursor_size == 30; }, false},
        {"a11y.text_size", "Huge", [](auto&, auto& v) { return v.text_scale == 1.07; }, false},
        {"a11y.cursor_size", "Larger", [](auto& a, auto&) { return a.cursor_size == 48; }, true},
        {"a11y.color_filter", "Inverted",
         [](auto& a, auto&) { return a.color_filter == ColorFilter::Inverted; }, true},
        {"a11y.switch_keys", "1 / 2",
         [](auto& a, auto&) { return a.switch_key_pair == SwitchKeyPair::Digits12; }, true},
        {"a11y.reader_voice", "German",
         [](auto& a, auto&) { return a.screen_reader_voice == ScreenReaderVoice::German; }, true},
        {"a11y.text_size", "Large", [](auto&, auto& v) { return v.text_scale == 1.15; }, true},
        {"a11y.switch_scan", "2 seconds", [](auto& a, auto&) { return a.switch_scan_ms == 2000; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        open_with(off_preset());
        // A text no choice names is refused, and nothing is written.
        EXPECT_EQ(from_outside(c.key, actions::setting_value::Text{c.text}), c.saves);
        fixture_.settle();
        EXPECT_TRUE(c.holds(pane_->prefs(), pane_->appearance()));
        const Preferences stored = load_preferences();
        EXPECT_TRUE(c.holds(stored.accessibility, stored.appearance));
        EXPECT_EQ(saved(), c.saves);
        for (int i = 0; i < 3; ++i) fixture_.turn();
        EXPECT_FALSE(saved()) << "the same text counted again";
    }
}

TEST_F(AccessibilityPaneTest, ASaveReplacesOnlyTheAppearanceMembersThePaneEdits) {
    Preferences prefs = off_preset();
    prefs.appearance.theme = "Dark";
    open_with(prefs);
    // Another writer changes the theme and the UI scale while the page is shown.
    Preferences changed = load_preferences();
    changed.appearance.theme = "Nord";
    changed.appearance.ui_scale = 1.5;
    ASSERT_TRUE(save_preferences(changed).has_value());

    ASSERT_TRUE(from_outside("a11y.high_contrast", actions::setting_value::Bool{true}));
    ASSERT_TRUE(from_outside("a11y.large_cursor", actions::setting_value::Bool{true}));
    fixture_.settle();
    const Preferences stored = load_preferences();
    EXPECT_TRUE(stored.appearance.high_contrast);
    EXPECT_TRUE(stored.accessibility.large_cursor);
    EXPECT_EQ(stored.appearance.theme, "Nord");
    EXPECT_EQ(stored.appearance.ui_scale, 1.5);
    EXPECT_EQ(stored.appearance.text_scale, 1.07);
    EXPECT_EQ(stored.accessibility.cursor_size, 30U);
    EXPECT_EQ(stored.accessibility.switch_scan_ms, 1500);
}

TEST_F(AccessibilityPaneTest, ASwitchPressedOnThePageIsStored) {
    open_with(Preferences{});
    // The control writes its key; its bound action (which the application's resource tree
    // serves, the end-to-end tests run it) writes the same value there.
    fixture_.activate("a11y.sticky_keys", "click");
    fixture_.settle();
    EXPECT_TRUE(load_preferences().accessibility.sticky_keys);
    fixture_.activate("a11y.cursor_size", "set-value", "Largest");
    fixture_.settle();
    EXPECT_EQ(load_preferences().accessibility.cursor_size, 64U);
}

// Another program, holding the preferences while a change of the page's waits, stores a value
// of its own: once the change has landed the page shows what is stored, the other program's
// value with the person's, and the person's next change writes its own member alone.
TEST_F(AccessibilityPaneTest, AValueStoredByAnotherProgramWhileASaveWaitsIsShownOnceItLands) {
    const auto watch = mirn::settings_store::watch_document([] {});
    open_with(Preferences{});
    {
        HeldPreferencesLock other(fixture_.home().settings_file());
        ASSERT_TRUE(other.held());
        fixture_.activate("a11y.large_cursor", "click");
        fixture_.turn();
        EXPECT_TRUE(shows_text_beginning(fixture_.driver().root(),
                                         "Another program is changing the settings"));
        const std::uint64_t seen = mirn::settings_store::document_generation();
        Preferences theirs = load_preferences();
        theirs.accessibility.visual_alerts = true;
        const auto text = merge_preferences_json(theirs, file_text());
        ASSERT_TRUE(text.has_value());
        const fs::path written = fixture_.home().settings_file().string() + ".other";
        std::ofstream(written) << *text;
        fs::rename(written, fixture_.home().settings_file());
        EXPECT_TRUE(turn_until([&] { fixture_.turn(); },
                               [&] { return mirn::settings_store::document_generation() != seen; }));
        fixture_.turn();
    }
    EXPECT_TRUE(turn_until([&] { fixture_.turn(); },
                           [&] { return load_preferences().accessibility.large_cursor; }));
    fixture_.settle();
    EXPECT_TRUE(pane_->prefs().visual_alerts);
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "a11y.visual_alerts")->checked, true);
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "a11y.large_cursor")->checked, true);

    fixture_.activate("a11y.sticky_keys", "click");
    fixture_.settle();
    const AccessibilityPrefs stored = load_preferences().accessibility;
    EXPECT_TRUE(stored.visual_alerts);
    EXPECT_TRUE(stored.large_cursor);
    EXPECT_TRUE(stored.sticky_keys);
    EXPECT_FALSE(shows_text_beginning(fixture_.driver().root(),
                                      "Another program is changing the settings"));
}

// The document is a link into a dotfiles folder: another program's save replaces the file there,
// and the page shows it all the same.
TEST_F(AccessibilityPaneTest, AnotherProgramsChangeOfALinkedDocumentIsShown) {
    // As the application runs it, so that only the link stands between the page and the save.
    const auto watch = mirn::settings_store::watch_document([] {});
    const fs::path target = link_settings_into_dotfiles(fixture_.home());
    open_with(Preferences{});
    save_linked_as_another_program(
        target, [](Preferences& prefs) { prefs.accessibility.visual_alerts = true; });
    ASSERT_TRUE(fs::is_symlink(fixture_.home().settings_file()));
    fixture_.settle();
    EXPECT_TRUE(pane_->prefs().visual_alerts);
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "a11y.visual_alerts")->checked, true);
}

// A press is saved once, by the setting action its control is bound to, and answered by that
// save: a press withdrawn while it waits for another program's lock lands nothing, however long
// the program runs on, and the switch shows what is stored again.
TEST_F(AccessibilityPaneTest, APressIsSavedOnceAndAnsweredByThatSave) {
    open_with(Preferences{});
    {
        HeldPreferencesLock other(fixture_.home().settings_file());
        ASSERT_TRUE(other.held());
        const mirn::ui::host::Outcome pressed = fixture_.activate("a11y.large_cursor", "click");
        ASSERT_EQ(pressed.state, mirn::ui::host::OutcomeState::Pending);
        fixture_.turn();
        EXPECT_EQ(node_with_id(fixture_.driver().root(), "a11y.large_cursor")->checked, true);
        EXPECT_EQ(fixture_.cancel(pressed).state, mirn::ui::host::OutcomeState::Cancelled);
        fixture_.turn();
    }
    mirn::settings_store::drain_saves();
    fixture_.settle();
    EXPECT_FALSE(load_preferences().accessibility.large_cursor) << file_text();
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "a11y.large_cursor")->checked, false);
}

TEST_F(AccessibilityPaneTest, TheKeyboardRowFollowsThePackage) {
    Preferences prefs;
    prefs.accessibility.on_screen_keyboard = true;
    open_with(prefs);
    EXPECT_FALSE(node_with_id(fixture_.driver().root(), "a11y.on_screen_keyboard").has_value());
    EXPECT_TRUE(
        shows(fixture_, "Not installed — add the signed io.mirn.settings.osk system package"));
    EXPECT_EQ(doc_bool(fixture_.document(), ObjId::root(), "a11y.on_screen_keyboard"), kDocTrue)
        << "the stored value is still seeded";
    EXPECT_TRUE(load_preferences().accessibility.on_screen_keyboard);

    install_keyboard();
    fixture_.rebuild_pane();
    fixture_.settle();
    const auto toggle = node_with_id(fixture_.driver().root(), "a11y.on_screen_keyboard");
    ASSERT_TRUE(toggle.has_value());
    EXPECT_EQ(toggle->checked, true);
}

TEST_F(AccessibilityPaneTest, TheScreenReaderRowsFollowTheSpeechEngine) {
    Preferences prefs;
    prefs.accessibility.screen_reader_rate = 150;
    open_with(prefs);
    EXPECT_TRUE(shows(fixture_, "Unavailable — install Speech Dispatcher or eSpeak NG"));
    EXPECT_FALSE(node_with_id(fixture_.driver().root(), "a11y.reader_rate").has_value());
    EXPECT_FALSE(node_with_id(fixture_.driver().root(), "a11y.screen_reader").has_value());
    EXPECT_EQ(load_preferences().accessibility.screen_reader_rate, 150);

    const ScopedEnv path = speech_engine();
    fixture_.rebuild_pane();
    fixture_.settle();
    EXPECT_TRUE(shows(fixture_, "eSpeak NG"));
    EXPECT_TRUE(node_with_id(fixture_.driver().root(), "a11y.screen_reader").has_value());
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "a11y.reader_rate")->value, "Fast");
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "a11y.reader_voice")->value, "System voice");
}

// Nothing was stored, so nothing of the press stays shown: the page shows what is stored and
// says the press was not saved, naming the control.
TEST_F(AccessibilityPaneTest, AFailedSaveShowsWhatIsStoredAndSaysSo) {
    open_with(Preferences{});
    fs::remove(fixture_.home().settings_file());
    fs::create_directories(fixture_.home().settings_file());
    mirn::log::CaptureForTesting log;
    fixture_.activate("a11y.visual_alerts", "click");
    fixture_.settle();
    EXPECT_EQ(log.count("failed to persist accessibility prefs"), 1U);
    EXPECT_FALSE(pane_->prefs().visual_alerts);
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "a11y.visual_alerts")->checked, false);
    EXPECT_TRUE(shows_text_beginning(fixture_.driver().root(),
                                     "\"Visual alerts\" was not saved: "));
}

TEST_F(AccessibilityPaneTest, ThePageWithEveryComponentInstalledIsSavedForALook) {
    install_keyboard();
    const ScopedEnv path = speech_engine();
    Preferences prefs;
    prefs.appearance.high_contrast = true;
    prefs.accessibility.magnifier_zoom = 2;
    prefs.accessibility.screen_reader = true;
    open_with(prefs);
    EXPECT_TRUE(node_with_id(fixture_.driver().root(), "a11y.on_screen_keyboard").has_value());
    EXPECT_TRUE(fs::exists(fixture_.save_frame("accessibility_page")));
}

TEST(AccessibilityPage, TheWholePageWithoutTheKeyboardIsSavedForALook) {
    PaneFixture fixture([](const PaneInputs&) { return std::make_unique<AccessibilityPane>(); },
                        Section::Accessibility, {1280, 1700});
    const ScopedEnv data_dirs("XDG_DATA_DIRS", "/nonexistent-mirn-data");
    const ScopedEnv path("PATH", "/nonexistent-mirn-bin");
    fixture.rebuild_pane();
    fixture.settle();
    EXPECT_TRUE(shows(fixture, "Unavailable — no local speech-to-text engine is installed"));
    EXPECT_TRUE(fs::exists(fixture.save_frame("accessibility_page_whole")));
}

}  // namespace
}  // namespace settings::testing
