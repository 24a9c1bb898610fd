// Appearance and Accessibility in the real program on a private bus: what the two sections offer,
// settings set through them landing in the preferences, and the pages following them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/host_client.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using testing::ids_of;
using testing::action_of;
using testing::choices_of;

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HostClient;
using testing::RunningApp;

constexpr const char* kAppearance = "settings.section:appearance";
constexpr const char* kAccessibility = "settings.section:accessibility";
constexpr const char* kKeyboardPackage = "io.mirn.settings.osk";

// Splits a colon-separated directory list and reports whether any entry holds a regular file named
// speech-dispatcher or espeak-ng. For "/usr/bin:/bin", the first pass finds the colon at 8 and
// checks "/usr/bin", then sets start to 9. The second pass finds no colon and checks "/bin".
bool speech_engine_in(const std::string& dirs) {
    std::string rest = dirs;
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t colon = rest.find(':', start);
        // When no colon is left, colon is npos, and substr clamps the too-large count, so the last
        // entry is taken whole.
        const std::string dir = rest.substr(start, colon - start);
        for (const char* name : {"speech-dispatcher", "espeak-ng"}) {
            // With the error_code overload, a missing or unreadable directory counts as no engine
            // instead of throwing.
            std::error_code error;
            if (fs::is_regular_file(fs::path(dir) / name, error)) return true;
        }
        // The loop ends here rather than in its condition so the last entry is still checked. A
        // trailing colon leaves an empty last entry, and start <= size lets it be checked too.
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

// Each test starts the program from a seeded settings file. It drives the program through host_
// and reads the file back to see what the sections stored.
class PersonalisationEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(settings_file().parent_path());
        // Written before launch so the program starts from these values. ui_scale 1.25 is the
        // stored interface scale the look test measures against, and accent, cursor_size,
        // switch_scan_ms and screen_reader_rate are values no test sets, so their survival shows
        // writes keep other members.
        std::ofstream(settings_file()) << R"({
  "version": 1,
  "appearance": {"theme": "Nord", "high_contrast": false, "reduce_motion": false,
                 "text_scale": 1.0, "ui_scale": 1.25, "accent": "teal"},
  "accessibility": {"cursor_size": 30, "switch_scan_ms": 1500, "screen_reader_rate": 90}
})";
        // The program's data search path is limited to a folder under its own home. The launch
        // waits up to 20 s, and a failure reports the app's error.
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20),
                                {"XDG_DATA_DIRS=" + (app_.home() / "system-data").string()}))
            << app_.error();
    }

    fs::path settings_file() { return app_.home() / "config" / "mirn" / "settings.json"; }
    json settings() {
        std::ifstream in(settings_file());
        // Parsing with exceptions off returns a discarded value on unreadable input instead of
        // throwing from parse.
        return json::parse(in, nullptr, false);
    }
    // The settings once `holds` is true of them (the pane applies a setting at its next turn).
    json settings_when(const std::function<bool(const json&)>& holds) {
        // Polls every 5 ms for at most 5 s. On timeout it returns the last reading, so the
        // caller's checks report what was actually stored.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        json now = settings();
        while (!holds(now) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            now = settings();
        }
        return now;
    }
    // Reads a section's description, with its actions and their labels or choices, straight from
    // the running program.
    json resource(const char* id) { return json::parse(app_.call("Resource", id)); }

    // Creates a package folder under the app's data directory. Its manifest id matches
    // kKeyboardPackage and its gui entrypoint is bin/osk, a script that only runs /bin/false.
    void install_keyboard() {
        const fs::path folder = app_.home() / "data" / "mirn" / "packages" / kKeyboardPackage;
        fs::create_directories(folder / "bin");
        std::ofstream(folder / "bin" / "osk") << "#!/bin/false\n";
        std::ofstream(folder / "manifest.json")
            << R"({"id": "io.mirn.settings.osk", "kind": "service", "entrypoint": {"gui": "bin/osk"}})";
    }

    // The reply carries a "state" that the tests compare with "completed" or "failed".
    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        return host_.run(resource, action, args);
    }

    // app_ is declared before host_ because host_ is built from it and members are built in
    // declaration order.
    RunningApp app_;
    HostClient host_{app_};
};

TEST_F(PersonalisationEndToEnd, AppearanceOffersItsFiveSettingsLabelledFromTheCurrentValues) {
    const json section = resource(kAppearance);
    ASSERT_TRUE(section.is_object()) << section;
    // The order is checked exactly: "open" first, then the five settings.
    EXPECT_EQ(ids_of(section["actions"]),
              (std::vector<std::string>{"open", "theme", "high_contrast", "reduce_motion",
                                        "text_size", "ui_scale"}));
    const std::vector<std::string> themes = choices_of(section, "theme");
    // Twelve themes, from Dark to Beige. The seeded "Nord" and the "Gruvbox Light" used later must
    // be among them.
    ASSERT_EQ(themes.size(), 12U) << section;
    EXPECT_EQ(themes.front(), "Dark");
    EXPECT_EQ(themes.back(), "Beige");
    // The labels name what pressing would do, derived from the seeded false values.
    EXPECT_EQ((*action_of(section, "high_contrast"))["label"], "Turn on high contrast");
    EXPECT_EQ((*action_of(section, "reduce_motion"))["label"], "Turn on reduced motion");
    // With no arguments the action flips the value, so the label afterwards offers the opposite.
    EXPECT_EQ(run(kAppearance, "reduce_motion")["state"], "completed");
    const json after = resource(kAppearance);
    EXPECT_EQ((*action_of(after, "reduce_motion"))["label"], "Turn off reduced motion");
}

TEST_F(PersonalisationEndToEnd, AppearanceSettingsEndInThePreferencesAndTheAppliedThemeFollows) {
    ASSERT_EQ(run(kAppearance, "open")["state"], "completed");
    // The open page first shows the seeded theme, so a later "Gruvbox Light" is a change.
    ASSERT_TRUE(host_.shows_text("Nord"));
    const json theme = run(kAppearance, "theme", R"({"choice":"Gruvbox Light"})");
    EXPECT_EQ(theme["state"], "completed") << theme;
    const json size = run(kAppearance, "text_size", R"({"choice":"Larger"})");
    EXPECT_EQ(size["state"], "completed") << size;
    // The two settings may be written at different moments, so the wait holds until both are in.
    const json stored = settings_when([](const json& s) {
        return s["appearance"]["theme"] == "Gruvbox Light" && s["appearance"]["text_scale"] == 1.3;
    });
    EXPECT_EQ(stored["appearance"]["theme"], "Gruvbox Light") << stored;
    // "Larger" is stored as 1.3 and shown on the page as "130%".
    EXPECT_EQ(stored["appearance"]["text_scale"], 1.3);
    // The interface scale was not touched and keeps its seeded 1.25.
    EXPECT_EQ(stored["appearance"]["ui_scale"], 1.25);
    EXPECT_EQ(stored["appearance"]["accent"], "teal") << "a member of another writer survives";
    EXPECT_TRUE(host_.shows_text("Gruvbox Light"));
    EXPECT_TRUE(host_.shows_text("130%"));
    EXPECT_TRUE(host_.save_frame("settings-window-appearance"));
}

// The window takes a look chosen away from Appearance at once, without a visit there: a larger
// text size lays the page's texts out taller, a larger interface scale grows the whole page (the
// bounds are the window's units, so a click lands where they say).
TEST_F(PersonalisationEndToEnd, ALookChosenAwayFromAppearanceReachesTheWindowAtOnce) {
    ASSERT_EQ(run(kAccessibility, "open")["state"], "completed");
    ASSERT_TRUE(host_.shows_text("Colour filter"));
    // The label's height is the fourth bounds number minus the second. A missing node gives all
    // zeros and a height of 0, which the ASSERT_GT below catches.
    const auto label_height = [&] {
        const auto node = testing::find_node(host_.accessibility(), [](const json& n) {
            return n.value("label", "") == "Colour filter";
        });
        const json bounds = node ? (*node)["bounds"] : json::array({0, 0, 0, 0});
        return bounds[3].get<double>() - bounds[1].get<double>();
    };
    // One change made through a section and the least factor by which the label must grow
    // afterwards.
    struct Step {
        const char* section;
        const char* action;
        const char* args;
        // How much taller the label grows, at least.
        double taller;
    };
    // The stored interface scale is 125%.
    for (const Step step : {Step{kAccessibility, "text-size", R"({"choice":"Larger"})", 1.2},
                            Step{kAppearance, "ui_scale", R"({"choice":"150%"})", 1.15}}) {
        // Measured afresh for each step, so the second factor is relative to the height left by
        // the first step.
        const double height = label_height();
        ASSERT_GT(height, 0.0) << step.action;
        EXPECT_EQ(run(step.section, step.action, step.args)["state"], "completed") << step.action;
        double grown = label_height();
        // Waits up to 200 × 25 ms = 5 s for the new look to reach the window.
        for (int i = 0; i < 200 && grown < height * step.taller; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            grown = label_height();
        }
        // The scale goes from 125% to 150%, a ratio of 1.2, and 1.15 leaves margin. A 20-unit
        // label must reach at least 23.
        EXPECT_GE(grown, height * step.taller) << step.action << ": " << height;
        EXPECT_TRUE(host_.shows_text("Colour filter")) << "still on Accessibility";
    }
    EXPECT_TRUE(host_.save_frame("settings-window-accessibility-larger-look"));
}

// A new interface scale chosen with Appearance open keeps the page as it was: its other
// controls show what is stored, and the next choice is taken.
TEST_F(PersonalisationEndToEnd, AnInterfaceScaleChosenOnAppearanceKeepsThePage) {
    // High contrast is switched through Accessibility, then must show as checked on Appearance,
    // which keeps it under "appearance".
    ASSERT_EQ(run(kAccessibility, "high-contrast", R"({"value":true})")["state"], "completed");
    ASSERT_EQ(run(kAppearance, "open")["state"], "completed");
    const auto high_contrast_shown = [&] {
        const json node = testing::node_with_id(host_.accessibility(), "appearance.high_contrast");
        return node.is_object() && node["states"]["checked"] == true;
    };
    bool shown = high_contrast_shown();
    // Waits up to 5 s for the Appearance page to reflect the stored value.
    for (int i = 0; i < 200 && !shown; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        shown = high_contrast_shown();
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(run(kAppearance, "ui_scale", R"({"choice":"150%"})")["state"], "completed");
    EXPECT_EQ(settings_when([](const json& s) { return s["appearance"]["ui_scale"] == 1.5; })
                  ["appearance"]["ui_scale"],
              1.5);
    // Gives the page time to react to the new scale before checking that the checkbox still shows
    // the stored true.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(high_contrast_shown());
    // "Large" is stored as 1.15. The later checks show that neither write undid the earlier ones.
    EXPECT_EQ(run(kAppearance, "text_size", R"({"choice":"Large"})")["state"], "completed");
    EXPECT_EQ(settings_when([](const json& s) { return s["appearance"]["text_scale"] == 1.15; })
                  ["appearance"]["text_scale"],
              1.15);
    EXPECT_EQ(settings()["appearance"]["ui_scale"], 1.5);
    EXPECT_EQ(settings()["appearance"]["high_contrast"], true);
}

TEST_F(PersonalisationEndToEnd, AccessibilityOffersTheSwitchesThenThePanesChoices) {
    const json section = resource(kAccessibility);
    ASSERT_TRUE(section.is_object()) << section;
    std::vector<std::string> expected{
        "open",      "high-contrast", "reduce-motion",     "large-cursor",     "sticky-keys",
        "slow-keys", "visual-alerts", "pointer-crosshair", "thick-text-caret", "switch-control"};
    // Which actions exist depends on the machine: the speech entries appear only when an engine is
    // in /usr/bin or /bin.
    const bool speech = speech_engine_in("/usr/bin:/bin");
    // screen-reader follows the switches and precedes the choices. speech-rate and speech-voice
    // come last.
    if (speech) expected.push_back("screen-reader");
    for (const char* id :
         {"text-size", "cursor-size", "colour-filter", "magnifier", "switch-keys", "switch-scan"}) {
        expected.push_back(id);
    }
    if (speech) {
        expected.push_back("speech-rate");
        expected.push_back("speech-voice");
    }
    EXPECT_EQ(ids_of(section["actions"]), expected);
    EXPECT_EQ(choices_of(section, "colour-filter"),
              (std::vector<std::string>{"Off", "Grayscale", "Inverted", "Grayscale + inverted"}));
    EXPECT_EQ(choices_of(section, "switch-keys"),
              (std::vector<std::string>{"F6 / F7", "F9 / F10", "1 / 2"}));
    // A choice outside the offered list is refused with state "failed".
    const json refused = run(kAccessibility, "colour-filter", R"({"choice":"Protanopia"})");
    EXPECT_EQ(refused["state"], "failed") << refused;
}

TEST_F(PersonalisationEndToEnd, AccessibilitySwitchesEndInTheirSectionsAndKeepTheOtherValues) {
    ASSERT_EQ(run(kAccessibility, "open")["state"], "completed");
    ASSERT_TRUE(host_.shows_text("Colour filter"));
    // Accessibility ids use hyphens and the stored keys use underscores. high-contrast lands in
    // the "appearance" object, not "accessibility".
    for (const char* id : {"sticky-keys", "high-contrast", "visual-alerts"}) {
        const json set = run(kAccessibility, id, R"({"value":true})");
        EXPECT_EQ(set["state"], "completed") << id << set;
    }
    // The shown choice "F9 / F10" is stored as "f9_f10".
    EXPECT_EQ(run(kAccessibility, "switch-keys", R"({"choice":"F9 / F10"})")["state"], "completed");
    const json stored = settings_when([](const json& s) {
        return s["accessibility"]["sticky_keys"] == true &&
               s["accessibility"]["visual_alerts"] == true &&
               s["appearance"]["high_contrast"] == true &&
               s["accessibility"]["switch_key_pair"] == "f9_f10";
    });
    EXPECT_EQ(stored["accessibility"]["sticky_keys"], true) << stored;
    EXPECT_EQ(stored["accessibility"]["visual_alerts"], true);
    EXPECT_EQ(stored["accessibility"]["switch_key_pair"], "f9_f10");
    EXPECT_EQ(stored["appearance"]["high_contrast"], true);
    // The seeded values no action touched must all survive these writes.
    EXPECT_EQ(stored["appearance"]["theme"], "Nord");
    EXPECT_EQ(stored["appearance"]["ui_scale"], 1.25);
    EXPECT_EQ(stored["accessibility"]["cursor_size"], 30);
    EXPECT_EQ(stored["accessibility"]["switch_scan_ms"], 1500);
    EXPECT_EQ(stored["accessibility"]["screen_reader_rate"], 90);

    // What a person presses on the page.
    const json pressed = host_.activate("a11y.slow_keys");
    // Pressing the control by its element id, as a click would, stores slow_keys like the section
    // action does.
    EXPECT_EQ(pressed["state"], "completed") << pressed;
    EXPECT_EQ(settings_when([](const json& s) {
                  return s["accessibility"]["slow_keys"] == true;
              })["accessibility"]["slow_keys"],
              true);
}

TEST_F(PersonalisationEndToEnd, TheKeyboardIsOfferedOnceItsPackageIsInstalled) {
    ASSERT_EQ(run(kAccessibility, "open")["state"], "completed");
    // Before installation the page names the missing package, and the section offers no
    // on-screen-keyboard action.
    EXPECT_TRUE(
        host_.shows_text("Not installed — add the signed io.mirn.settings.osk system package"));
    EXPECT_EQ(action_of(resource(kAccessibility), "on-screen-keyboard"), nullptr);

    install_keyboard();
    const json section = resource(kAccessibility);
    // The section's actions reflect the installed package at once, without reopening.
    ASSERT_NE(action_of(section, "on-screen-keyboard"), nullptr) << section;
    // The page is built anew when the section is opened again.
    ASSERT_EQ(run(kAppearance, "open")["state"], "completed");
    // Opening another section and then Accessibility again rebuilds the page, so it can show the
    // new row.
    ASSERT_EQ(run(kAccessibility, "open")["state"], "completed");
    // Polls every 5 ms for up to 5 s until the row has a label.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (host_.label_of("a11y.on_screen_keyboard").empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Shown, and named by its row rather than by its key.
    EXPECT_EQ(host_.label_of("a11y.on_screen_keyboard"), "On-screen keyboard");
    // Switching the keyboard on is stored as accessibility.on_screen_keyboard.
    const json set = run(kAccessibility, "on-screen-keyboard", R"({"value":true})");
    EXPECT_EQ(set["state"], "completed") << set;
    EXPECT_EQ(settings_when([](const json& s) {
                  return s["accessibility"]["on_screen_keyboard"] == true;
              })["accessibility"]["on_screen_keyboard"],
              true);
    EXPECT_TRUE(host_.save_frame("settings-window-accessibility"));
}

}  // namespace
}  // namespace settings
