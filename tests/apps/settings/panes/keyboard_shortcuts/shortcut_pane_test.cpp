#include "panes/keyboard_shortcuts/shortcut_pane.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "log/capture.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/setting_entries.hpp"
#include "settings_store/hardware/desktop_controls.hpp"
#include "settings_store/hardware/shortcut_config.hpp"
#include "settings_store/settings_document.hpp"
#include "panes/kit/control_saves.hpp"
#include "settings_store/deferred_saves.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "support/private_home.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::testing {
namespace {

using mirn::collab::ObjId;
using mirn::settings_store::hardware::DesktopControlsConfig;
using mirn::settings_store::hardware::KeyChord;
using mirn::settings_store::hardware::ShortcutConfig;
using panes::keyboard_shortcuts::KeyboardShortcutsPane;

constexpr std::uint8_t kLock = 2;
constexpr std::uint8_t kNextTab = 8;

class ShortcutPaneTest : public ::testing::Test {
  protected:
    ShortcutPaneTest()
        : fixture_([](const PaneInputs& in) { return panes::keyboard_shortcuts::make_pane(in); },
                   Section::KeyboardShortcuts) {
        fixture_.settle();
    }

    // What the recorder writes when a chord is pressed.
    void record(std::string_view id, std::string_view chord) {
        ASSERT_TRUE(mirn::ui::controls::ControlDocument(fixture_.document())
                        .key(std::string(id) + ".edit")
                        .write_text(chord));
    }
    // A setting from outside, as "settings.action" leaves it.
    void set_from_outside(std::string_view id, std::string text) {
        ASSERT_TRUE(
            fixture_.document().put(ObjId::root(), id, mirn::collab::ScalarValue(std::move(text))));
        ASSERT_TRUE(mark_setting_unapplied(fixture_.document(), id));
    }
    std::optional<std::string> text(std::string_view key) {
        return doc_text(fixture_.document(), ObjId::root(), key);
    }
    std::uint8_t flag(std::string_view key) {
        return doc_bool(fixture_.document(), ObjId::root(), key);
    }
    std::optional<mirn::toolkit::AccessibilityNode> node(std::string_view id) {
        return node_with_id(fixture_.pane(), id);
    }
    std::string stored_chord(std::uint8_t action) {
        const ShortcutConfig config = ShortcutConfig::load();
        const auto& chord = config.chord(action);
        return chord ? chord->display() : "";
    }

    PaneFixture fixture_;
};

TEST_F(ShortcutPaneTest, ThePageShowsEachShortcutWithItsCurrentAndDefaultChord) {
    EXPECT_EQ(text("shortcuts.search"), "Super+Space");
    EXPECT_EQ(text("shortcuts.help"), "Shift+Super+/");
    EXPECT_EQ(flag("shortcuts.vim_mode"), kDocFalse);
    const auto search = node("shortcuts.search");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->value, "Super+Space");
    EXPECT_EQ(search->description, "Default: Super+Space");
    EXPECT_EQ(node("shortcuts.vim_mode")->checked, false);
    std::size_t recorders = 0;
    for (const auto& page_node : page_nodes(fixture_.pane())) {
        if (page_node.id && page_node.id->starts_with("shortcuts.") && page_node.description &&
            page_node.description->starts_with("Default: ")) {
            ++recorders;
        }
    }
    EXPECT_EQ(recorders, 21U);
    // Nothing changed, so nothing was written.
    EXPECT_FALSE(std::filesystem::exists(fixture_.home().settings_file()));
    fixture_.save_frame("keyboard_shortcuts_pane");
}

TEST_F(ShortcutPaneTest, AnUnboundActionShowsNoChordAndStillItsDefault) {
    ASSERT_TRUE(mirn::settings_store::update_section("shortcuts", {{"help", mirn::json::Value()}}));
    fixture_.rebuild_pane();
    fixture_.settle();
    EXPECT_EQ(node("shortcuts.help")->value, "");
    EXPECT_EQ(node("shortcuts.help")->description, "Default: Shift+Super+/");
    EXPECT_EQ(text("shortcuts.help"), "");
}

TEST_F(ShortcutPaneTest, ARecordedChordIsKeptOverLaterSyncsAndSurvivesARebuild) {
    record("shortcuts.lock", "Super+K");
    fixture_.turn();
    EXPECT_EQ(stored_chord(kLock), "Super+K");
    const auto saved = std::filesystem::last_write_time(fixture_.home().settings_file());
    const std::string document = read_text(fixture_.home().settings_file());
    for (int sync = 0; sync < 3; ++sync) {
        fixture_.turn();
        EXPECT_EQ(text("shortcuts.lock"), "Super+K") << sync;
        EXPECT_EQ(text("shortcuts.lock.edit"), "Super+K") << sync;
        EXPECT_EQ(flag("shortcuts.lock.error"), kDocFalse) << sync;
    }
    EXPECT_EQ(read_text(fixture_.home().settings_file()), document);
    EXPECT_EQ(std::filesystem::last_write_time(fixture_.home().settings_file()), saved)
        << "the settings file is written once";
    EXPECT_EQ(node("shortcuts.lock")->value, "Super+K");

    fixture_.drop_pane();
    fixture_.rebuild_pane();
    fixture_.settle();
    EXPECT_EQ(node("shortcuts.lock")->value, "Super+K");
    EXPECT_EQ(stored_chord(kLock), "Super+K");
}

// A chord the page does not take leaves the previous one in force, raises the row's error flag
// and says why in the row: a chord held by another shortcut, the guide's key, no chord at all, and
// a key that types or moves about with no Ctrl, Alt or Super (bound for the whole desktop, it
// would be taken from every program).
TEST_F(ShortcutPaneTest, ARefusedChordRestoresThePreviousOneAndSaysWhyInTheRow) {
    struct Case {
        const char* name;
        const char* recorded;
        const char* reason;
    };
    const Case cases[] = {
        {"no chord", "Hyper+X", "Not a shortcut: \"Hyper\" is not a modifier"},
        {"held by maximise", "Super+Up",
         "Used by Maximize or restore window"},
        {"held by overview", "Super+Tab",
         "Used by Workspace overview"},
        {"the desktop guide", "F1", "F1 opens the desktop guide"},
        {"a bare letter", "A", "Needs Ctrl, Alt or Super"},
        {"bare Backspace", "Backspace", "Needs Ctrl, Alt or Super"},
        {"bare Tab", "Tab", "Needs Ctrl, Alt or Super"},
        {"a shifted letter", "Shift+K", "Needs Ctrl, Alt or Super"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirn::log::CaptureForTesting log;
        record("shortcuts.next_tab", c.recorded);
        fixture_.settle();
        EXPECT_EQ(flag("shortcuts.next_tab.error"), kDocTrue);
        EXPECT_EQ(text("shortcuts.next_tab.reason"), c.reason);
        EXPECT_EQ(text("shortcuts.next_tab"), "Super+]");
        EXPECT_EQ(text("shortcuts.next_tab.edit"), "Super+]");
        EXPECT_EQ(node("shortcuts.next_tab")->value, "Super+]");
        EXPECT_EQ(node("shortcuts.next_tab")->description, c.reason);
        EXPECT_EQ(stored_chord(kNextTab), "Super+]");
        EXPECT_EQ(log.count("action dispatch failed"), 0U);
    }
    fixture_.save_frame("keyboard_shortcuts_refused");

    // The next chord taken clears the flag, and a key that does nothing alone may stand alone.
    record("shortcuts.next_tab", "Ctrl+Tab");
    fixture_.settle();
    EXPECT_EQ(flag("shortcuts.next_tab.error"), kDocFalse);
    EXPECT_EQ(stored_chord(kNextTab), "Ctrl+Tab");
    EXPECT_EQ(node("shortcuts.next_tab")->description, "Default: Super+]");
    record("shortcuts.next_tab", "F6");
    fixture_.settle();
    EXPECT_EQ(flag("shortcuts.next_tab.error"), kDocFalse);
    EXPECT_EQ(stored_chord(kNextTab), "F6");
}

TEST_F(ShortcutPaneTest, AChordSetFromOutsideIsTakenAndNotUndoneByAnOldEdit) {
    record("shortcuts.lock", "Super+K");
    fixture_.settle();
    set_from_outside("shortcuts.lock", "alt+super+l");
    // The page also follows the file: a reading of it begun before this setting may land after
    // the pane settled, and the one the setting's write brought follows it.
    EXPECT_TRUE(fixture_.settles_to([&] { return text("shortcuts.lock") == "Alt+Super+L"; }));
    EXPECT_EQ(stored_chord(kLock), "Alt+Super+L");
    EXPECT_EQ(text("shortcuts.lock"), "Alt+Super+L");
    EXPECT_EQ(node("shortcuts.lock")->value, "Alt+Super+L");
    fixture_.settle();
    EXPECT_EQ(stored_chord(kLock), "Alt+Super+L");

    // A setting left while the section was not shown wins over the new page's first sync.
    fixture_.drop_pane();
    set_from_outside("shortcuts.search", "Super+K");
    fixture_.rebuild_pane();
    fixture_.settle();
    EXPECT_EQ(stored_chord(0), "Super+K");
}

TEST_F(ShortcutPaneTest, TheVimSwitchIsSavedOrSnapsBackWhenTheStoreIsReadOnly) {
    fixture_.activate("shortcuts.vim_mode", "click");
    fixture_.settle();
    EXPECT_TRUE(DesktopControlsConfig::load().vim_mode);
    EXPECT_EQ(node("shortcuts.vim_mode")->checked, true);

    std::filesystem::remove(fixture_.home().settings_file());
    std::filesystem::create_directories(fixture_.home().settings_file());
    // The page follows the file: it may have seen it gone (the defaults then held) before the
    // folder took its place, which reads as nothing. Whatever it shows then is what snaps back.
    for (int turn = 0; turn < 30; ++turn) {
        fixture_.turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool shown = node("shortcuts.vim_mode")->checked == true;
    fixture_.activate("shortcuts.vim_mode", "click");
    fixture_.settle();
    EXPECT_EQ(flag("shortcuts.vim_mode"), shown ? kDocTrue : kDocFalse);
    EXPECT_EQ(node("shortcuts.vim_mode")->checked, shown) << "snapped back";

    // A chord refused by the read-only store is put back too.
    record("shortcuts.lock", "Super+K");
    fixture_.settle();
    EXPECT_EQ(flag("shortcuts.lock.error"), kDocTrue);
    EXPECT_EQ(text("shortcuts.lock"), "Super+L");
}

// A chord recorded while another program holds the settings shows waiting in its own row, and
// when the wait runs out its refusal names the shortcut by its label, right under its row: never
// by the key its save is kept under, never at the page's foot.
TEST_F(ShortcutPaneTest, AChordWaitingForAnotherProgramsLockWaitsAndIsRefusedInItsRow) {
    mirn::settings_store::set_deferred_save_patience(std::chrono::milliseconds(300));
    HeldPreferencesLock other(fixture_.home().settings_file());
    ASSERT_TRUE(other.held());
    record("shortcuts.lock", "Super+K");
    fixture_.turn();
    EXPECT_NE(node("shortcuts.lock")->description.value_or("").find(panes::kWaitingNote),
              std::string::npos)
        << node("shortcuts.lock")->description.value_or("");
    // Named by its label, as every setting's refusal is.
    const std::string refused = "\"" + node("shortcuts.lock")->label + "\" was not saved: ";
    EXPECT_TRUE(turn_until([&] { fixture_.turn(); },
                           [&] { return shows_text_beginning(fixture_.pane(), refused); }));
    mirn::settings_store::set_deferred_save_patience(mirn::settings_store::kDeferredSavePatience);
    other.release();
    fixture_.settle();
    const std::vector<mirn::toolkit::AccessibilityNode> nodes = page_nodes(fixture_.pane());
    const auto at = [&](auto holds) {
        return std::ranges::find_if(nodes, holds) - nodes.begin();
    };
    const auto refusal = at([&](const auto& node) { return node.label.starts_with(refused); });
    ASSERT_LT(refusal, std::ssize(nodes));
    const std::string& said = nodes[refusal].label;
    EXPECT_EQ(said.find("shortcuts."), std::string::npos) << said;
    // Right under the row: after its recorder, before the next shortcut's.
    const auto recorder = at([](const auto& node) { return node.id == "shortcuts.lock"; });
    const auto next = at([&](const auto& node) {
        return node.id && node.id->starts_with("shortcuts.") && &node - nodes.data() > recorder &&
               node.role == nodes[recorder].role;
    });
    EXPECT_LT(recorder, refusal);
    EXPECT_LT(refusal, next);
    EXPECT_EQ(text("shortcuts.lock"), "Super+L");
}

}  // namespace
}  // namespace settings::testing
