// Mouse & Keyboard and Keyboard Shortcuts on the real program: their catalogues, input changes
// landing in the preferences document, text assistance switched from outside and on the page,
// and shortcuts and the vim switch surviving a rebuild of the section.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using testing::ids_of;

using nlohmann::json;
namespace fs = std::filesystem;

// Section resources addressed by both the bus calls in invoke and resource and the page-level open
// and rebuild helpers.
constexpr const char* kMouseKeyboard = "settings.section:mouse_keyboard";
constexpr const char* kShortcuts = "settings.section:keyboard_shortcuts";

class InputAndShortcuts : public ::testing::Test {
  protected:
    // Each test starts from its own launched program, so settings written by one test never reach
    // another; a failed launch stops the test before any call.
    void SetUp() override { ASSERT_TRUE(app_.launch()) << app_.error(); }

    // Sends Invoke over the program's bus interface with the arguments serialized as JSON text and
    // parses the JSON reply; the reply can still be "pending", carrying an "invocation" handle
    // that settled polls.
    json invoke(const std::string& resource, const std::string& action, const json& args) {
        std::string outcome;
        app_.proxy()
            .callMethod("Invoke")
            .onInterface(testing::RunningApp::kInterface)
            .withArguments(resource, action, args.dump())
            .storeResultsTo(outcome);
        return json::parse(outcome);
    }
    // Polls with Poll up to 5000 times at 1 ms sleeps, so a few seconds at least; an outcome not
    // pending to begin with is returned untouched, and one still pending after the last turn is
    // returned as is, so callers' state checks fail.
    json settled(const json& started) {
        json outcome = started;
        for (int turn = 0; turn < 5000 && outcome["state"] == "pending"; ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            outcome = json::parse(app_.call("Poll", started["invocation"]));
        }
        return outcome;
    }
    // The section's description as the program publishes it: its actions (id, label) and its
    // children, each with its own actions.
    json resource(const std::string& id) { return json::parse(app_.call("Resource", id)); }
    json accessibility() { return testing::accessibility(app_); }
    std::optional<json> wait_for(const std::function<bool(const json&)>& match) {
        return testing::wait_for_node(app_, match);
    }
    std::optional<json> wait_for_id(const std::string& id) {
        return wait_for([&](const json& node) { return node["id"] == id; });
    }
    // A node without a "checked" state falls back to the opposite of the wanted value, so a
    // missing state never counts as a match, e.g. waiting for false on such a node reads true.
    bool wait_for_checked(const std::string& id, bool checked) {
        return wait_for([&](const json& node) {
                   return node["id"] == id && node["states"].value("checked", !checked) == checked;
               })
            .has_value();
    }
    // A shortcut's button is named by its purpose; the chord is its value.
    bool wait_for_chord(const std::string& id, const std::string& chord) {
        // A button without a value yields null, which never equals a chord string, so only a shown
        // chord can match.
        return wait_for([&](const json& node) {
                   return node["id"] == id && node.value("value", json()) == chord;
               })
            .has_value();
    }
    // A missing file gives null; parsing without exceptions turns malformed text into a discarded
    // value instead of throwing, and wait_for_file's is_object check skips both.
    json settings_file() {
        std::ifstream in(app_.home() / "config" / "mirn" / "settings.json");
        return in ? json::parse(in, nullptr, false) : json();
    }
    // Whether the settings file holds `value` at `pointer`, within a few seconds.
    bool wait_for_file(const std::string& pointer, const json& value) {
        // contains is checked before at because at throws when the pointer's path is absent, e.g.
        // before the first write of that key.
        const json::json_pointer at(pointer);
        // 400 reads 10 ms apart give the file about four seconds to hold the value.
        for (int attempt = 0; attempt < 400; ++attempt) {
            const json file = settings_file();
            if (file.is_object() && file.contains(at) && file.at(at) == value) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // An ASSERT in this helper returns only from the helper, so the calling test goes on after a
    // failed open with the failure recorded.
    void open(const std::string& section) {
        ASSERT_EQ(invoke(section, "open", json::object())["state"], "completed") << section;
    }
    // Leaves the section and comes back: the pane is made anew.
    void rebuild(const std::string& section) {
        // Opening a different section first forces the pane to be made anew on return, so later
        // checks read state reloaded from the settings file rather than kept in old widgets.
        open("settings.section:about");
        open(section);
    }
    void save_frame(const std::string& name) {
        EXPECT_TRUE(testing::save_frame(app_, name)) << name;
    }

    testing::RunningApp app_;
};

TEST_F(InputAndShortcuts, MouseKeyboardOffersItsActionsAndAppliesThem) {
    const json section = resource(kMouseKeyboard);
    EXPECT_EQ(
        ids_of(section["actions"]),
        (std::vector<std::string>{
            "open", "touchpad-natural-scroll", "mouse-natural-scroll", "tap-to-click", "tap-drag",
            "disable-while-typing", "middle-emulation", "left-handed", "touchpad-gestures",
            "touchpad-speed", "mouse-speed", "key-repeat", "acceleration-profile", "compose-key",
            "spell-checking", "auto-correct", "active-source", "add-source"}));
    // Index 14 is spell-checking; its label offers turning it off because spell checking starts
    // on.
    EXPECT_EQ(section["actions"][14]["label"], "Turn off spell checking while typing");
    ASSERT_EQ(section["children"].size(), 1U);
    EXPECT_EQ(section["children"][0]["id"], "settings.input-source:us");
    // A lone input source offers no move or remove actions.
    EXPECT_TRUE(section["children"][0]["actions"].empty());

    const json compose = settled(invoke(kMouseKeyboard, "compose-key", {{"choice", "Caps Lock"}}));
    EXPECT_EQ(compose["state"], "completed") << compose;
    EXPECT_EQ(compose["output"], "compose key updated");
    // The offered choice "Caps Lock" is stored under the short value "caps".
    EXPECT_EQ(settings_file()["input"]["compose_key"], "caps");
    // A choice outside the accepted set fails with an argument error rather than being written.
    const json unsupported = settled(invoke(kMouseKeyboard, "compose-key", {{"choice", "Hyper"}}));
    EXPECT_EQ(unsupported["state"], "failed") << unsupported;
    EXPECT_TRUE(
        unsupported["message"].get<std::string>().starts_with("invalid arguments for compose-key"))
        << unsupported;

    const json added = settled(invoke(kMouseKeyboard, "add-source", {{"label", "German"}}));
    ASSERT_EQ(added["state"], "completed") << added;
    EXPECT_EQ(added["output"], "keyboard input source added");
    // The added layout is appended after the existing one in stored order, "German" stored as
    // "de".
    EXPECT_EQ(settings_file()["input"]["keyboard_layouts"], json({"us", "de"}));
    const json two = resource(kMouseKeyboard);
    ASSERT_EQ(two["children"].size(), 2U);
    // With two sources the first can only move down and the second only up; neither offers a move
    // past the ends.
    EXPECT_EQ(ids_of(two["children"][0]["actions"]),
              (std::vector<std::string>{"move-down", "remove"}));
    EXPECT_EQ(two["children"][1]["id"], "settings.input-source:de");
    EXPECT_EQ(ids_of(two["children"][1]["actions"]),
              (std::vector<std::string>{"move-up", "remove"}));
}

TEST_F(InputAndShortcuts, TextAssistanceSwitchedFromOutsideAndOnThePageStays) {
    open(kMouseKeyboard);
    for (const char* id : {"input.layout", "text.check_spelling", "input.source.0.up",
                           "input.tap_click", "input.left_handed"}) {
        EXPECT_TRUE(wait_for_id(id)) << id;
    }
    EXPECT_TRUE(wait_for([](const json& node) {
        // The pen and tablet row is matched by label prefix because its full label is not fixed
        // here.
        return node["label"].get<std::string>().starts_with("Absolute pen and tablet mapping");
    }));
    ASSERT_TRUE(wait_for_checked("text.check_spelling", true));
    save_frame("mouse-keyboard-1280x800");

    // Turned off from outside the page, through the bus; the page must show it unchecked and the
    // file must record false.
    const json off = settled(invoke(kMouseKeyboard, "spell-checking", json::object()));
    EXPECT_EQ(off["state"], "completed") << off;
    EXPECT_TRUE(wait_for_checked("text.check_spelling", false));
    EXPECT_TRUE(wait_for_file("/text_assistance/check_spelling", false));
    rebuild(kMouseKeyboard);
    // After the rebuild the checkbox still reads false, so the new pane loads the stored value.
    EXPECT_TRUE(wait_for_checked("text.check_spelling", false));

    // Turned back on by a click on the page itself; the same file and rebuild checks follow.
    const json on = json::parse(app_.activate("text.check_spelling", "click"));
    EXPECT_EQ(on["state"], "completed") << on;
    EXPECT_TRUE(wait_for_checked("text.check_spelling", true));
    EXPECT_TRUE(wait_for_file("/text_assistance/check_spelling", true));
    rebuild(kMouseKeyboard);
    EXPECT_TRUE(wait_for_checked("text.check_spelling", true));
    EXPECT_EQ(settings_file()["text_assistance"]["check_spelling"], true);
}

TEST_F(InputAndShortcuts, ShortcutsAndTheVimSwitchSurviveARebuild) {
    const json section = resource(kShortcuts);
    ASSERT_TRUE(section.is_object()) << section;
    const std::vector<std::string> ids = ids_of(section["actions"]);
    // 23 actions in a fixed order; only the indices checked below are pinned.
    ASSERT_EQ(ids.size(), 23U);
    EXPECT_EQ(ids[1], "vim-mode");
    // The vim switch starts off, so its label offers turning it on; after the click and rebuild it
    // reads "Turn off".
    EXPECT_EQ(section["actions"][1]["label"], "Turn on Vim-style desktop navigation");
    EXPECT_EQ(ids[2], "search");
    EXPECT_EQ(section["actions"][2]["label"], "Set Open search shortcut");
    EXPECT_EQ(ids[5], "quick-settings");
    EXPECT_EQ(ids[22], "resize-wider");
    EXPECT_EQ(section["actions"][22]["label"], "Set Make window wider shortcut");

    open(kShortcuts);
    ASSERT_TRUE(wait_for_chord("shortcuts.lock", "Super+L"));
    // The chord is given in lower case and stored and shown normalized as "Super+K".
    const json lock = settled(invoke(kShortcuts, "lock", {{"choice", "super+k"}}));
    EXPECT_EQ(lock["state"], "completed") << lock;
    EXPECT_TRUE(wait_for_file("/shortcuts/lock", "Super+K"));
    EXPECT_TRUE(wait_for_chord("shortcuts.lock", "Super+K"));

    // A chord another shortcut holds is refused, and the shortcut keeps its default, which is
    // not written: only the shortcut changed is.
    const json taken = settled(invoke(kShortcuts, "next-tab", {{"choice", "Super+Up"}}));
    EXPECT_EQ(taken["state"], "failed") << taken;
    EXPECT_EQ(taken["message"],
              "settings target is stale, unknown, or has an invalid value: shortcuts.next_tab");
    EXPECT_TRUE(wait_for_chord("shortcuts.next_tab", "Super+]"));
    EXPECT_FALSE(settings_file()["shortcuts"].contains("next_tab")) << settings_file();

    const json vim = json::parse(app_.activate("shortcuts.vim_mode", "click"));
    EXPECT_EQ(vim["state"], "completed") << vim;
    EXPECT_TRUE(wait_for_file("/desktop_controls/vim_mode", true));
    save_frame("keyboard-shortcuts-1280x800");

    // After the rebuild both the changed chord and the vim switch come back from storage.
    rebuild(kShortcuts);
    EXPECT_TRUE(wait_for_chord("shortcuts.lock", "Super+K"));
    EXPECT_TRUE(wait_for_checked("shortcuts.vim_mode", true));
    EXPECT_EQ(resource(kShortcuts)["actions"][1]["label"], "Turn off Vim-style desktop navigation");
}

}  // namespace
}  // namespace settings
