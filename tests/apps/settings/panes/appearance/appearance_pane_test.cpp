// The Appearance pane in the window: what its first sync announces, how it adopts a setting
// from outside or from its controls, and what it stores.

#include "panes/appearance/appearance_pane.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "log/capture.hpp"
#include "panes/kit/control_saves.hpp"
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
#include "ui/theme/theme.hpp"

namespace settings::testing {
namespace {

namespace fs = std::filesystem;
using mirn::collab::ObjId;

using panes::appearance::AppearancePane;

constexpr std::string_view kReduceMotionRefused =
    "\"Reduce motion\" was not saved: ";

class AppearancePaneTest : public ::testing::Test {
  protected:
    AppearancePaneTest()
        : fixture_(
              [this](const PaneInputs&) {
                  auto pane = std::make_unique<AppearancePane>();
                  pane_ = pane.get();
                  return pane;
              },
              Section::Appearance) {}

    // Stores the section and opens a fresh pane on it.
    void open_with(const AppearancePrefs& appearance) {
        Preferences prefs;
        prefs.appearance = appearance;
        ASSERT_TRUE(save_preferences(prefs).has_value());
        written_ = file_text();
        fixture_.rebuild_pane();
        fixture_.settle();
    }
    static AppearancePrefs with_theme(std::string theme) {
        AppearancePrefs prefs;
        prefs.theme = std::move(theme);
        return prefs;
    }
    std::string file_text() { return read_text(fixture_.home().settings_file()); }
    // Whether the pane wrote the file since it was opened or last looked at.
    bool saved() {
        const std::string now = file_text();
        return std::exchange(written_, now) != now;
    }

    // A setting action from outside, as the action host applies it.
    void from_outside(std::string key, actions::SettingValue value) {
        const actions::SettingsAction action = actions::setting::SetSetting{std::move(key), value};
        auto typed = decode_settings_action(actions::operation_json(action));
        ASSERT_TRUE(typed.has_value());
        ASSERT_TRUE((*typed)->apply(fixture_.document()).has_value());
    }

    std::optional<std::string> text(std::string_view key) {
        return doc_text(fixture_.document(), ObjId::root(), key);
    }
    AppearancePrefs stored() { return load_preferences().appearance; }
    std::string shown_value(std::string_view label) {
        return value_after(fixture_.driver().root(), label).value_or("");
    }

    AppearancePane* pane_ = nullptr;
    PaneFixture fixture_;
    std::string written_;
};

TEST_F(AppearancePaneTest, TheFirstSyncAnnouncesTheFiveSettingsAndSavesNothing) {
    open_with({.theme = "Nord", .reduce_motion = true, .text_scale = 1.07, .ui_scale = 1.2});
    EXPECT_EQ(text("appearance.theme"), "Nord");
    EXPECT_EQ(text("appearance.text_size"), "Default");
    EXPECT_EQ(text("appearance.ui_scale"), "125%");
    const auto& doc = fixture_.document();
    EXPECT_EQ(doc_bool(doc, ObjId::root(), "appearance.high_contrast"), kDocFalse);
    EXPECT_EQ(doc_bool(doc, ObjId::root(), "appearance.reduce_motion"), kDocTrue);
    EXPECT_FALSE(saved()) << "nothing changed, so nothing is written";
    // Stored scales that are no preset stay as they are.
    EXPECT_EQ(pane_->prefs().text_scale, 1.07);
    EXPECT_EQ(pane_->prefs().ui_scale, 1.2);
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "appearance.text_size")->value, "Default");
    EXPECT_EQ(shown_value("Text scale"), "107%");
}

TEST_F(AppearancePaneTest, PickingASizeStoresItsScaleAndWritesTheSectionOnce) {
    open_with({.theme = "Dark", .text_scale = 1.07});
    const auto picked = fixture_.activate("appearance.text_size", "set-value", "Larger");
    ASSERT_EQ(picked.state, mirn::ui::host::OutcomeState::Completed) << picked.message.value_or("");
    fixture_.settle();
    EXPECT_EQ(stored().text_scale, 1.3);
    EXPECT_EQ(text("appearance.text_size"), "Larger");
    EXPECT_EQ(shown_value("Text scale"), "130%");
    EXPECT_TRUE(saved());
    for (int i = 0; i < 3; ++i) fixture_.turn();
    EXPECT_FALSE(saved()) << "the section was written again without a change";
}

TEST_F(AppearancePaneTest, ASettingFromOutsideIsAdoptedWhetherOrNotThePaneWasShown) {
    open_with(with_theme("Dark"));
    from_outside("appearance.theme", actions::setting_value::Text{"Dracula"});
    fixture_.settle();
    EXPECT_EQ(stored().theme, "Dracula");
    EXPECT_EQ(shown_value("Active theme"), "Dracula");
    EXPECT_EQ(text("appearance.theme.edit"), "Dracula");

    // Left while another section is shown: the next pane's announcement keeps it.
    fixture_.drop_pane();
    from_outside("appearance.ui_scale", actions::setting_value::Text{"150%"});
    from_outside("appearance.high_contrast", actions::setting_value::Bool{true});
    fixture_.rebuild_pane();
    fixture_.settle();
    EXPECT_EQ(stored().ui_scale, 1.5);
    EXPECT_TRUE(stored().high_contrast);
    EXPECT_EQ(stored().theme, "Dracula");
    EXPECT_EQ(text("appearance.ui_scale"), "150%");
}

TEST_F(AppearancePaneTest, AChoiceLeftByAnEarlierPageDoesNotUndoANewerStoredValue) {
    open_with(with_theme("Dark"));
    fixture_.activate("appearance.theme", "set-value", "Light");
    fixture_.settle();
    ASSERT_EQ(stored().theme, "Light");
    // Another writer changes the file; the document still holds the old choice.
    open_with(with_theme("Nord"));
    EXPECT_EQ(stored().theme, "Nord");
    EXPECT_EQ(pane_->prefs().theme, "Nord");
}

// The document is a link into a dotfiles folder: another program's save replaces the file there,
// and the page and the window's look follow it all the same.
TEST_F(AppearancePaneTest, AnotherProgramsChangeOfALinkedDocumentIsShown) {
    // As the application runs it, so that only the link stands between the page and the save.
    const auto watch = mirn::settings_store::watch_document([] {});
    const fs::path target = link_settings_into_dotfiles(fixture_.home());
    open_with(AppearancePrefs{});
    ASSERT_FALSE(pane_->prefs().high_contrast);
    save_linked_as_another_program(target,
                                   [](Preferences& prefs) { prefs.appearance.high_contrast = true; });
    ASSERT_TRUE(fs::is_symlink(fixture_.home().settings_file()));
    fixture_.settle();
    EXPECT_TRUE(pane_->prefs().high_contrast);
    EXPECT_EQ(doc_bool(fixture_.document(), ObjId::root(), "appearance.high_contrast"), kDocTrue);
}

TEST_F(AppearancePaneTest, ATextThatIsNoChoiceIsPutBackAndNeverSaved) {
    open_with({.theme = "Nord", .text_scale = 1.15});
    struct Case {
        const char* key;
        const char* text;
        const char* restored;
    };
    const Case cases[] = {
        {"appearance.theme", "Sepia", "Nord"},
        {"appearance.text_size", "Huge", "Large"},
        {"appearance.ui_scale", "200%", "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        from_outside(c.key, actions::setting_value::Text{c.text});
        fixture_.settle();
        EXPECT_EQ(text(c.key), c.restored);
        EXPECT_EQ(text(std::string(c.key) + ".edit"), c.restored);
        for (int i = 0; i < 3; ++i) fixture_.turn();
        EXPECT_FALSE(saved());
    }
    EXPECT_EQ(pane_->prefs().theme, "Nord");
}

TEST_F(AppearancePaneTest, ACustomThemeStaysStoredUntilThePersonPicksOne) {
    open_with(with_theme("custom:harbour"));
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "appearance.theme")->value,
              mirn::ui::theme::Theme::configured().name);
    fixture_.activate("appearance.high_contrast", "click");
    fixture_.settle();
    EXPECT_EQ(stored().theme, "custom:harbour");
    EXPECT_TRUE(stored().high_contrast);
    fixture_.activate("appearance.theme", "set-value", "Beige");
    fixture_.settle();
    EXPECT_EQ(stored().theme, "Beige");
}

TEST_F(AppearancePaneTest, WithHighContrastOnThePageNamesItAndThePreviewKeepsTheNamedTheme) {
    open_with({.theme = "Catppuccin Latte", .high_contrast = true});
    const std::string high_contrast = mirn::ui::theme::Theme::high_contrast().name;
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "appearance.theme")->value, high_contrast);
    EXPECT_EQ(shown_value("Active theme"), high_contrast);
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "appearance.high_contrast")->checked, true);
    const auto preview =
        std::dynamic_pointer_cast<const mirn::ui::theme::Theme>(fixture_.pane().theme_override());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->name, "Catppuccin Latte");
    EXPECT_TRUE(preview->is_high_contrast);
}

// Nothing was stored, so nothing of the change stays shown: the page shows what is stored and
// says the change was not saved.
TEST_F(AppearancePaneTest, AFailedSaveShowsWhatIsStoredAndSaysSo) {
    open_with(with_theme("Dark"));
    fs::remove(fixture_.home().settings_file());
    fs::create_directories(fixture_.home().settings_file());
    mirn::log::CaptureForTesting log;
    fixture_.activate("appearance.reduce_motion", "click");
    fixture_.settle();
    EXPECT_EQ(log.count("failed to persist appearance prefs"), 1U);
    EXPECT_FALSE(pane_->prefs().reduce_motion);
    EXPECT_EQ(shown_value("Reduced motion"), "Off");
    EXPECT_EQ(node_with_id(fixture_.driver().root(), "appearance.reduce_motion")->checked, false);
    EXPECT_TRUE(shows_text_beginning(fixture_.driver().root(),
                                     kReduceMotionRefused));
    EXPECT_TRUE(fs::exists(fixture_.save_frame("appearance_page_not_saved")));
}

// Another program left the settings file cut short: the page shows the defaults and says why,
// and what the next change does to the file; that change keeps the file beside the new one,
// and the page no longer says it once the file reads.
TEST_F(AppearancePaneTest, AnUnusableSettingsFileIsSaidOnThePageUntilAChangeSetsItAside) {
    const fs::path file = fixture_.home().settings_file();
    const std::string broken = R"({"locale": {"currency": "EUR", )";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << broken;
    fixture_.rebuild_pane();
    fixture_.settle();
    EXPECT_TRUE(shows_card_titled(fixture_.pane(), "Your settings could not be read"));
    EXPECT_TRUE(shows_text_beginning(
        fixture_.pane(), "settings.json does not hold settings this program can read, so the "
                         "settings kept in it show their defaults here. Your next change keeps "
                         "that file beside it, renamed settings.json.unreadable- and the time"));

    fixture_.activate("appearance.reduce_motion", "click");
    fixture_.settle();
    EXPECT_TRUE(stored().reduce_motion);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(read_text(aside.front()), broken);
    EXPECT_TRUE(fixture_.settles_to(
        [&] { return !shows_card_titled(fixture_.pane(), "Your settings could not be read"); }));
}

// A settings file this program may not read is never written over: the page says so.
TEST_F(AppearancePaneTest, ASettingsFileThatCannotBeReadIsSaidOnThePage) {
    open_with(with_theme("Dark"));
    const fs::path file = fixture_.home().settings_file();
    fs::remove(file);
    fs::create_directories(file);
    EXPECT_TRUE(fixture_.settles_to([&] {
        return shows_text_beginning(
            fixture_.pane(), "settings.json cannot be read: it is not a regular file. The "
                             "settings kept in it show their defaults here, and no change is "
                             "saved until it can be read.");
    }));
}

// Another program holds the preferences: the click is taken at once, the window goes on, and
// the change lands once the lock comes free.
TEST_F(AppearancePaneTest, WhileAnotherProgramHoldsThePreferencesAChangeLandsOnceTheyAreFree) {
    fixture_.settle();
    fs::create_directories(fixture_.home().settings_file().parent_path());
    const std::string lock_file = fixture_.home().settings_file().string() + ".lock";
    const int other = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    fixture_.activate("appearance.reduce_motion", "click");
    fixture_.turn();
    EXPECT_TRUE(pane_->prefs().reduce_motion);
    EXPECT_FALSE(stored().reduce_motion) << "the save waited on the interface thread";
    EXPECT_FALSE(fixture_.idle()) << "the pane asks for turns while its save waits";
    std::thread later([other] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::close(other);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stored().reduce_motion && std::chrono::steady_clock::now() < deadline) {
        fixture_.turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    later.join();
    EXPECT_TRUE(stored().reduce_motion);
    fixture_.settle();
    EXPECT_TRUE(pane_->prefs().reduce_motion);
    EXPECT_TRUE(fixture_.idle());
}

// Another program keeps the preferences past a save's wait: while the changes wait the page says
// so; once the first is answered "not saved", the change made after it is withdrawn too, so
// nothing of either lands when the lock comes free, and the page shows what is stored.
TEST_F(AppearancePaneTest, AChangeAfterAFailedSaveIsWithdrawnAndThePageShowsWhatIsStored) {
    open_with(with_theme("Dark"));
    mirn::settings_store::set_deferred_save_patience(std::chrono::milliseconds(300));
    HeldPreferencesLock other(fixture_.home().settings_file());
    ASSERT_TRUE(other.held());
    fixture_.activate("appearance.reduce_motion", "click");
    fixture_.turn();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    fixture_.activate("appearance.high_contrast", "click");
    fixture_.turn();
    EXPECT_TRUE(pane_->prefs().high_contrast);
    for (const char* id : {"appearance.reduce_motion", "appearance.high_contrast"}) {
        EXPECT_EQ(node_with_id(fixture_.pane(), id)->description, std::string(panes::kWaitingNote))
            << id;
    }
    EXPECT_TRUE(
        turn_until([&] { fixture_.turn(); },
                   [&] { return shows_text_beginning(fixture_.pane(), kReduceMotionRefused); }));
    other.release();
    mirn::settings_store::set_deferred_save_patience(mirn::settings_store::kDeferredSavePatience);
    mirn::settings_store::drain_saves();
    fixture_.settle();
    EXPECT_EQ(stored(), with_theme("Dark")) << file_text();
    EXPECT_FALSE(pane_->prefs().reduce_motion);
    EXPECT_FALSE(pane_->prefs().high_contrast);
    EXPECT_EQ(node_with_id(fixture_.pane(), "appearance.high_contrast")->checked, false);
    EXPECT_TRUE(shows_text_beginning(fixture_.pane(), kReduceMotionRefused));
    EXPECT_FALSE(
        node_with_id(fixture_.pane(), "appearance.high_contrast")->description.has_value());
}

TEST_F(AppearancePaneTest, AUiScalePickedIsStoredAndShownAsAWholePercentage) {
    open_with(with_theme("Dark"));
    EXPECT_FALSE(fixture_.pane().action_context().has_value());
    fixture_.activate("appearance.ui_scale", "set-value", "110%");
    fixture_.settle();
    EXPECT_EQ(stored().ui_scale, 1.1);
    // "UI scale" labels the dropdown first; the applied card's row shows the percentage.
    const std::vector<std::string> texts = page_texts(fixture_.driver().root());
    EXPECT_NE(std::ranges::find(texts, "110%"), texts.end());
}

TEST_F(AppearancePaneTest, ThePageWithALightThemePreviewedIsSavedForALook) {
    open_with(
        {.theme = "Catppuccin Latte", .reduce_motion = true, .text_scale = 1.15, .ui_scale = 1.25});
    EXPECT_EQ(shown_value("Active theme"), "Catppuccin Latte");
    EXPECT_TRUE(fs::exists(fixture_.save_frame("appearance_page_latte")));
}

}  // namespace
}  // namespace settings::testing
