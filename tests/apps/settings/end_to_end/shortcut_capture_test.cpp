// The Keyboard Shortcuts page of the real program, on an X server of the test's own, used as a
// person uses it: a click on a row's recorder and keys pressed on the X keyboard. A key that
// types or moves about is not taken as a desktop-wide shortcut, Tab leaves the recorder, and a
// chord another shortcut holds is refused: each refusal says why in its row, and nothing of it is
// stored.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace shortcut_capture {

using nlohmann::json;

class ShortcutCaptureOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(app_.start(x_.display())) << app_.error();
        ASSERT_TRUE(app_.wait_ready()) << app_.error();
        ASSERT_TRUE(x_.focus_window(testing::kWindowTitle));
        const json opened = testing::invoke(app_, "settings.section:keyboard_shortcuts", "open",
                                            json::object().dump());
        ASSERT_EQ(opened["state"], "completed") << opened;
        ASSERT_TRUE(testing::wait_for_node(
            app_, [](const json& node) { return node.value("id", json()) == "shortcuts.lock"; }));
    }

    json node(const std::string& id) {
        return testing::node_with_id(testing::accessibility(app_), id);
    }

    // A click at the middle of the control's rectangle, as the pointer makes it.
    void click(const std::string& id) {
        const json found = node(id);
        ASSERT_TRUE(found.is_object()) << id;
        const json& bounds = found["bounds"];
        const auto middle = [&](int a, int b) {
            return std::to_string(static_cast<int>(
                std::lround((bounds[a].get<double>() + bounds[b].get<double>()) / 2.0)));
        };
        // The recorder's field is its upper part; the line under it says what it defaults to.
        const std::string y = std::to_string(static_cast<int>(bounds[1].get<double>()) + 16);
        ASSERT_TRUE(x_.xdotool({"mousemove", "--sync", middle(0, 2), y, "click", "1"}));
        ASSERT_TRUE(testing::becomes([&] { return node(id).value("value", "") == "Press keys…"; }))
            << node(id);
    }
    void press(const std::string& keys) { ASSERT_TRUE(x_.xdotool({"key", keys})); }

    // Waits until the row shows `chord` and says `why`, or no longer says anything.
    bool row_shows(const std::string& id, const std::string& chord, const std::string& why) {
        return testing::becomes([&] {
            const json shown = node(id);
            return shown.value("value", "") == chord && shown.value("description", "") == why;
        });
    }
    json stored_shortcuts() {
        const json document = testing::settings_document(app_);
        return document.is_object() ? document.value("shortcuts", json()) : json();
    }

    testing::Xvfb x_;
    testing::RunningApp app_;
};

TEST_F(ShortcutCaptureOnX, KeysThatTypeOrMoveAreRefusedWithTheReasonInTheRow) {
    struct Case {
        const char* keys;
        const char* why;
    };
    const Case cases[] = {
        {"a", "Needs Ctrl, Alt or Super"},
        {"BackSpace", "Needs Ctrl, Alt or Super"},
        {"shift+k", "Needs Ctrl, Alt or Super"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        click("shortcuts.lock");
        press(c.keys);
        EXPECT_TRUE(row_shows("shortcuts.lock", "Super+L", c.why)) << node("shortcuts.lock");
    }
    EXPECT_TRUE(testing::save_frame(app_, "keyboard-shortcuts-bare-key-refused"));
    EXPECT_TRUE(stored_shortcuts().is_null()) << stored_shortcuts();
}

TEST_F(ShortcutCaptureOnX, TabLeavesTheRecorderAndIsNeverRecorded) {
    click("shortcuts.lock");
    press("Tab");
    // The recorder gave the keyboard to the next control and kept its chord.
    ASSERT_TRUE(testing::becomes([&] {
        const json lock = node("shortcuts.lock");
        return lock.value("value", "") == "Super+L" && lock["states"]["focused"] == false;
    })) << node("shortcuts.lock");
    EXPECT_EQ(node("shortcuts.lock").value("description", ""), "Default: Super+L");
    const auto focused = testing::find_node(
        testing::accessibility(app_), [](const json& n) { return n["states"]["focused"] == true; });
    ASSERT_TRUE(focused.has_value());
    EXPECT_NE(focused->value("id", ""), "shortcuts.lock");
    EXPECT_TRUE(stored_shortcuts().is_null()) << stored_shortcuts();

    // Shift+Tab leaves it backwards, the same way.
    click("shortcuts.lock");
    press("shift+Tab");
    ASSERT_TRUE(testing::becomes([&] {
        const json lock = node("shortcuts.lock");
        return lock.value("value", "") == "Super+L" && lock["states"]["focused"] == false;
    })) << node("shortcuts.lock");
    EXPECT_TRUE(stored_shortcuts().is_null()) << stored_shortcuts();
}

TEST_F(ShortcutCaptureOnX, AChordAnotherShortcutHoldsIsRefusedWithItsHolderNamed) {
    click("shortcuts.next_tab");
    press("ctrl+alt+k");
    ASSERT_TRUE(row_shows("shortcuts.next_tab", "Ctrl+Alt+K", "Default: Super+]"))
        << node("shortcuts.next_tab");
    ASSERT_TRUE(testing::becomes([&] { return stored_shortcuts().is_object(); }));
    EXPECT_EQ(stored_shortcuts().value("next_tab", ""), "Ctrl+Alt+K");

    click("shortcuts.lock");
    press("ctrl+alt+k");
    EXPECT_TRUE(
        row_shows("shortcuts.lock", "Super+L", "Used by Next tab"))
        << node("shortcuts.lock");
    click("shortcuts.lock");
    press("super+Tab");
    EXPECT_TRUE(row_shows("shortcuts.lock", "Super+L",
                          "Used by Workspace overview"))
        << node("shortcuts.lock");
    EXPECT_TRUE(testing::save_frame(app_, "keyboard-shortcuts-held-chord-refused"));
    EXPECT_EQ(stored_shortcuts().value("lock", json()), json()) << stored_shortcuts();
}

// A refusal is put away once the person moves on: Tab to the next control, or Escape in the
// row, leaves the stored chord as it always reads, with what it defaults to under it.
TEST_F(ShortcutCaptureOnX, ARefusalGoesOnceThePersonMovesOn) {
    struct Case {
        const char* leave;
    };
    for (const Case c : {Case{"Tab"}, Case{"Escape"}}) {
        SCOPED_TRACE(c.leave);
        click("shortcuts.lock");
        press("a");
        ASSERT_TRUE(row_shows("shortcuts.lock", "Super+L", "Needs Ctrl, Alt or Super"))
            << node("shortcuts.lock");
        press(c.leave);
        EXPECT_TRUE(row_shows("shortcuts.lock", "Super+L", "Default: Super+L"))
            << node("shortcuts.lock");
    }
    EXPECT_TRUE(testing::save_frame(app_, "keyboard-shortcuts-refusal-put-away"));
    EXPECT_TRUE(stored_shortcuts().is_null()) << stored_shortcuts();
}

}  // namespace shortcut_capture
}  // namespace settings
