/*
 * Drives the mouse and keyboard pane through PaneFixture. Each test saves preferences to the
 * store, rebuilds the pane and settles it, then inspects accessibility nodes by id and the page's
 * texts. Activations return outcomes that are settled and polled. Source and compose changes land
 * in the preferences. Text assistance flags are stored in the settings store's "text_assistance"
 * section and mirrored in the collab document. The lock tests show that saves wait for another
 * program's preferences lock off the interface thread, in the order made, and that a withdrawn
 * press lands nothing.
 */
#include "panes/mouse_keyboard/mouse_keyboard_pane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "log/capture.hpp"
#include "panes/mouse_keyboard/text_assistance.hpp"
#include "payloads/device_operations.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"
#include "settings_store/deferred_saves.hpp"
#include "settings_store/settings_document.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "support/shown_whole.hpp"

namespace settings::testing {
namespace {

using mirn::collab::ObjId;
using mirn::ui::host::OutcomeState;
using panes::mouse_keyboard::MouseKeyboardPane;

// The factory stores a typed pointer to each pane it makes, so pane_ always points at the latest
// rebuild.
class MouseKeyboardPaneTest : public ::testing::Test {
  protected:
    // pane_ is declared before fixture_, so its null initializer runs first and cannot overwrite a
    // pointer the factory stores while fixture_ is being constructed.
    MouseKeyboardPaneTest()
        : fixture_(
              [this](const PaneInputs& in) {
                  auto pane = panes::mouse_keyboard::make_pane(in);
                  pane_ = static_cast<MouseKeyboardPane*>(pane.get());
                  return pane;
              },
              Section::MouseKeyboard) {}

    // The page over these preferences, as the section shows it.
    void show(const Preferences& prefs) {
        // The pane reads preferences from the store, not from this object, so they must be saved
        // before the rebuild; a failed save stops the test.
        ASSERT_TRUE(save_preferences(prefs));
        fixture_.rebuild_pane();
        fixture_.settle();
    }
    void show_sources(std::vector<std::string> sources, std::string active) {
        Preferences prefs;
        prefs.input.keyboard_layouts = std::move(sources);
        prefs.input.keyboard_layout = std::move(active);
        show(prefs);
    }
    std::optional<mirn::toolkit::AccessibilityNode> node(std::string_view id) {
        return node_with_id(fixture_.pane(), id);
    }
    bool page_says(std::string_view text) {
        const auto texts = page_texts(fixture_.pane());
        return std::ranges::find(texts, text) != texts.end();
    }
    // Reads the document's boolean in its stored form, compared with kDocTrue rather than true.
    std::uint8_t flag(std::string_view key) {
        return doc_bool(fixture_.document(), ObjId::root(), key);
    }
    // Gives nullopt when the load returns nothing; otherwise whatever the section holds, which may
    // itself be empty.
    std::optional<mirn::json::Value::Object> stored_flags() {
        auto section = mirn::settings_store::load_section("text_assistance");
        return section ? *section : std::nullopt;
    }

    MouseKeyboardPane* pane_ = nullptr;
    PaneFixture fixture_;
};

// Default preferences configure one source, so the rows exist at index 0 only.
TEST_F(MouseKeyboardPaneTest, ThePageShowsEveryCardWithItsControls) {
    show(Preferences{});
    for (const char* id : {"input.layout",
                           "input.key_repeat",
                           "input.compose_key",
                           "text.check_spelling",
                           "text.auto_correct",
                           "input.source.0.up",
                           "input.source.0.down",
                           "input.source.0.remove",
                           "input.source.add_picker",
                           "input.touchpad_pointer_speed",
                           "input.mouse_pointer_speed",
                           "input.touchpad_natural_scroll",
                           "input.mouse_natural_scroll",
                           "input.tap_click",
                           "input.tap_drag",
                           "input.disable_while_typing",
                           "input.touchpad_gestures",
                           "input.left_handed",
                           "input.middle_emulation",
                           "input.accel_profile"}) {
        EXPECT_TRUE(node(id).has_value()) << id;
    }
    EXPECT_TRUE(page_says("Faster repeat starts sooner"));
    EXPECT_TRUE(page_says("Active"));
    EXPECT_EQ(node("input.source.0.up")->label, "Move input source up");
    EXPECT_EQ(node("input.layout")->value, "English (US)");
    EXPECT_EQ(node("input.accel_profile")->value, "Adaptive");
    // Text assistance starts on, and the document says so for the catalogue.
    EXPECT_EQ(flag("text.check_spelling"), kDocTrue);
    EXPECT_EQ(flag("text.auto_correct"), kDocTrue);
    EXPECT_EQ(node("text.check_spelling")->checked, true);
    fixture_.save_frame("mouse_keyboard_pane");
}

TEST_F(MouseKeyboardPaneTest, StoredValuesAreShownAsThePageLabelsThem) {
    // Each case sets the stored delay, rate, slider fraction and compose code, and names the
    // slider value, caption and compose label the page should show.
    struct Case {
        const char* name;
        std::optional<std::uint32_t> delay;
        std::optional<std::uint32_t> rate;
        double repeat;
        std::optional<std::string> compose;
        const char* slider;
        const char* caption;
        const char* compose_label;
    };
    // When a rate is stored, the slider is derived from it and clamped: 30 gives 0.5, 5 gives 0
    // and 80 gives 1. A rate of 0 means repeat is off. Without a rate, the stored fraction (0.25)
    // is shown as is. Compose codes are shown by label, and an unknown code (hyper) or no code
    // shows "Disabled".
    const Case cases[] = {
        {"30 keys per second after 500 ms", 500, 30, 0.2, "caps", "0.5",
         "30 keys per second · starts after 500 ms", "Caps Lock"},
        {"a rate below the range", 400, 5, 0.2, "ralt", "0",
         "5 keys per second · starts after 400 ms", "Right Alt"},
        {"a rate above the range", 200, 80, 0.2, "lwin", "1",
         "80 keys per second · starts after 200 ms", "Left Super"},
        {"repeat off", 500, 0, 0.2, "hyper", "0", "Repeat is off — move the slider to turn it on",
         "Disabled"},
        {"a delay without a rate", 500, std::nullopt, 0.25, std::nullopt, "0.25",
         "Faster repeat starts sooner", "Disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences prefs;
        prefs.input.key_repeat_delay_ms = c.delay;
        prefs.input.key_repeat_rate_hz = c.rate;
        prefs.input.key_repeat = c.repeat;
        prefs.input.compose_key = c.compose;
        show(prefs);
        EXPECT_EQ(node("input.key_repeat")->value, c.slider);
        EXPECT_TRUE(page_says(c.caption));
        EXPECT_EQ(node("input.compose_key")->value, c.compose_label);
    }
}

// Disabled buttons are still present. With one source, up, down and remove are all disabled; at
// four sources the add picker is gone and the limit is explained.
TEST_F(MouseKeyboardPaneTest, SourceRowsOfferOnlyWhatTheirPositionAllows) {
    show_sources({"us"}, "us");
    for (const char* id : {"input.source.0.up", "input.source.0.down", "input.source.0.remove"}) {
        EXPECT_FALSE(node(id)->enabled) << id;
    }
    EXPECT_TRUE(node("input.source.add_picker").has_value());

    show_sources({"us", "de", "fr"}, "de");
    EXPECT_FALSE(node("input.source.0.up")->enabled);
    EXPECT_TRUE(node("input.source.0.down")->enabled);
    EXPECT_TRUE(node("input.source.1.up")->enabled);
    EXPECT_TRUE(node("input.source.2.up")->enabled);
    EXPECT_FALSE(node("input.source.2.down")->enabled);
    EXPECT_TRUE(node("input.source.2.remove")->enabled);
    EXPECT_EQ(node("input.layout")->value, "German");

    show_sources({"us", "de", "fr", "cz"}, "us");
    EXPECT_FALSE(node("input.source.add_picker").has_value());
    EXPECT_TRUE(page_says(
        "Up to four input sources can be active at once, matching the interoperable XKB group "
        "limit."));
}

// An unknown code still gets a row, titled by its code, while the active layout keeps its known
// label.
TEST_F(MouseKeyboardPaneTest, AnUnknownActiveSourceIsShownByItsCode) {
    show_sources({"us", "zz"}, "us");
    EXPECT_TRUE(page_says("zz"));
    EXPECT_EQ(node("input.layout")->value, "English (US)");
}

// A pick is pending until the pane settles; after that the poll reports it completed and the
// stored preference holds the code ("caps"), not the label.
TEST_F(MouseKeyboardPaneTest, AnInputChangeCompletesWhileThePageIsShownAndTheNewPageShowsIt) {
    show(Preferences{});
    const auto picked = fixture_.activate("input.compose_key", "set-value", "Caps Lock");
    ASSERT_EQ(picked.state, OutcomeState::Pending) << picked.message.value_or("");
    fixture_.settle();
    const auto ended = fixture_.poll(picked);
    EXPECT_EQ(ended.state, OutcomeState::Completed) << ended.message.value_or("");
    EXPECT_EQ(load_preferences().input.compose_key, "caps");
    EXPECT_EQ(node("input.compose_key")->value, "Caps Lock");

    show_sources({"us", "de"}, "us");
    // Moving the second of two sources up swaps them, so the new first row can no longer move up.
    const auto moved = fixture_.activate("input.source.1.up", "click");
    ASSERT_EQ(moved.state, OutcomeState::Pending) << moved.message.value_or("");
    fixture_.settle();
    EXPECT_EQ(fixture_.poll(moved).state, OutcomeState::Completed);
    EXPECT_EQ(load_preferences().input.keyboard_layouts, (std::vector<std::string>{"de", "us"}));
    EXPECT_EQ(node("input.source.0.up")->enabled, false);
}

// Only check_spelling is stored at first. Clicking it writes true, and the later write adds
// auto_correct without dropping it.
TEST_F(MouseKeyboardPaneTest, TextAssistanceIsStoredFromThePageAndFromOutside) {
    // A section without "auto_correct" shows it on.
    ASSERT_TRUE(mirn::settings_store::update_section(
        "text_assistance", {{"check_spelling", mirn::json::Value(false)}}));
    show(Preferences{});
    EXPECT_EQ(node("text.check_spelling")->checked, false);
    EXPECT_EQ(node("text.auto_correct")->checked, true);

    fixture_.activate("text.check_spelling", "click");
    fixture_.settle();
    EXPECT_EQ(stored_flags(), (mirn::json::Value::Object{{"check_spelling", true}}));

    // A setting from outside, as "settings.action" leaves it: saved, then written and marked.
    ASSERT_TRUE(panes::mouse_keyboard::save_text_assistance("auto_correct", false));
    ASSERT_TRUE(fixture_.document().put(ObjId::root(), "text.auto_correct",
                                        mirn::collab::ScalarValue(false)));
    // The pane applies the outside value and clears the unapplied mark, which the assertion after
    // the wait checks.
    ASSERT_TRUE(mark_setting_unapplied(fixture_.document(), "text.auto_correct"));
    // The page also follows the file: a reading of it begun before these writes may land after
    // the pane settled, and the one the last write brought follows it.
    EXPECT_TRUE(fixture_.settles_to([&] { return node("text.auto_correct")->checked == false; }));
    EXPECT_EQ(stored_flags(),
              (mirn::json::Value::Object{{"check_spelling", true}, {"auto_correct", false}}))
        << "each write keeps the other flag";
    EXPECT_FALSE(is_setting_unapplied(fixture_.document(), "text.auto_correct"));

    // A fresh pane reads both flags back from the store.
    fixture_.rebuild_pane();
    fixture_.settle();
    EXPECT_EQ(node("text.check_spelling")->checked, true);
    EXPECT_EQ(node("text.auto_correct")->checked, false);
}

// A write that fails is logged once, not retried, and the switch shows what holds again.
TEST_F(MouseKeyboardPaneTest, AFailedTextAssistanceWriteIsLoggedOnceAndNotRetried) {
    show(Preferences{});
    // Replacing the settings file with a directory makes the write fail. The directory is still
    // there afterwards, so nothing replaced it on a retry.
    std::filesystem::remove(fixture_.home().settings_file());
    std::filesystem::create_directories(fixture_.home().settings_file());
    mirn::log::CaptureForTesting log;
    fixture_.activate("text.auto_correct", "click");
    fixture_.settle();
    fixture_.turn();
    EXPECT_EQ(log.count("failed to persist text-assistance prefs"), 1U);
    EXPECT_EQ(node("text.auto_correct")->checked, true);
    EXPECT_TRUE(std::filesystem::is_directory(fixture_.home().settings_file()));
}

// Another program holds the preferences: the click is taken at once and the switch shows it;
// the flag is stored once the lock comes free, and the two clicks land in the order made.
TEST_F(MouseKeyboardPaneTest, TextAssistanceWaitsForAnotherProgramsLockOffTheInterfaceThread) {
    // The lock is held across both clicks, so the switches change at once while nothing reaches
    // the store.
    show(Preferences{});
    HeldPreferencesLock other(fixture_.home().settings_file());
    ASSERT_TRUE(other.held());
    fixture_.activate("text.auto_correct", "click");
    fixture_.turn();
    fixture_.activate("text.check_spelling", "click");
    fixture_.turn();
    EXPECT_EQ(node("text.auto_correct")->checked, false);
    EXPECT_EQ(node("text.check_spelling")->checked, false);
    EXPECT_EQ(stored_flags(), std::nullopt) << "saved on the interface thread";
    EXPECT_FALSE(fixture_.idle()) << "the pane asks for turns while its saves wait";
    // turn_until keeps giving the pane turns until both stored flags read off, after the lock is
    // freed 300 ms later.
    other.release_after(std::chrono::milliseconds(300));
    const mirn::json::Value::Object both_off{{"auto_correct", false}, {"check_spelling", false}};
    EXPECT_TRUE(turn_until([&] { fixture_.turn(); }, [&] { return stored_flags() == both_off; }));
    fixture_.settle();
    EXPECT_TRUE(fixture_.idle());
}

// A press is saved once, by the setting action its switch is bound to, and answered by that save:
// a press withdrawn while it waits for another program's lock lands nothing, however long the
// program runs on, and the switch shows what is stored again; pressed with the lock free, it is
// stored at once and answered completed.
TEST_F(MouseKeyboardPaneTest, APressIsSavedOnceAndAnsweredByThatSave) {
    // The lock is scoped to the block: it is released only after the press is cancelled, and
    // drain_saves then runs any save still queued.
    show(Preferences{});
    {
        HeldPreferencesLock other(fixture_.home().settings_file());
        ASSERT_TRUE(other.held());
        const mirn::ui::host::Outcome pressed = fixture_.activate("text.check_spelling", "click");
        ASSERT_EQ(pressed.state, OutcomeState::Pending);
        fixture_.turn();
        EXPECT_EQ(node("text.check_spelling")->checked, false);
        EXPECT_TRUE(shows_text_beginning(fixture_.pane(), "Another program is changing"));
        EXPECT_EQ(fixture_.cancel(pressed).state, OutcomeState::Cancelled);
        fixture_.turn();
    }
    mirn::settings_store::drain_saves();
    fixture_.settle();
    EXPECT_EQ(stored_flags(), std::nullopt) << "nothing of a withdrawn press lands";
    EXPECT_EQ(node("text.check_spelling")->checked, true);
    EXPECT_FALSE(shows_text_beginning(fixture_.pane(), "Another program is changing"));

    // With the lock free, the press completes immediately instead of staying pending.
    const mirn::ui::host::Outcome again = fixture_.activate("text.check_spelling", "click");
    EXPECT_EQ(again.state, OutcomeState::Completed);
    fixture_.settle();
    EXPECT_EQ(stored_flags(), (mirn::json::Value::Object{{"check_spelling", false}}));
    EXPECT_EQ(node("text.check_spelling")->checked, false);
}

// The longest names the layout catalogue has ("Arabic (Morocco) — Berber (Morocco, ...)") are
// shown whole in their rows beside the buttons, never cut short, in a window as narrow as a
// half screen.
TEST(MouseKeyboardNarrowPane, LongSourceNamesAreShownWhole) {
    MouseKeyboardPane* pane = nullptr;
    PaneFixture fixture(
        [&](const PaneInputs& in) {
            auto made = panes::mouse_keyboard::make_pane(in);
            pane = static_cast<MouseKeyboardPane*>(made.get());
            return made;
        },
        Section::MouseKeyboard, {560, 800});
    fixture.settle();
    std::vector<input::KeyboardLayoutEntry> longest = pane->state().catalogue;
    ASSERT_GE(longest.size(), 4U);
    std::ranges::stable_sort(longest, std::ranges::greater{},
                             [](const input::KeyboardLayoutEntry& e) { return e.label.size(); });
    longest.resize(4);
    Preferences prefs;
    for (const input::KeyboardLayoutEntry& entry : longest) {
        prefs.input.keyboard_layouts.push_back(entry.code);
    }
    prefs.input.keyboard_layout = longest.front().code;
    ASSERT_TRUE(save_preferences(prefs));
    fixture.rebuild_pane();
    fixture.settle();
    for (const input::KeyboardLayoutEntry& entry : longest) {
        EXPECT_EQ(text_shown_whole(fixture.pane(), entry.label, {0.0, 0.0, 560.0, 1.0e6}), "")
            << entry.label;
    }
    fixture.save_frame("mouse_keyboard_long_source_names");
}

}  // namespace
}  // namespace settings::testing
