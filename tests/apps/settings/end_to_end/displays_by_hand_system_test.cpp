// The Displays page of the real program in a window on Xorg with the dummy driver, used by hand:
// presses and keys go through the server's XTest extension to the rectangles the window's
// accessibility tree reports, as a person's would. Nothing is asked of the action host but to
// read the tree.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shared/xorg_dummy.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace displays_by_hand {

using mirn::testing::XorgDummy;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr double kWindowHeight = 800.0;
// What the transaction card says of its last press, holding the keyboard where its button was.
constexpr const char* kAnswer = "settings.display.transaction_answer";
constexpr const char* kApply = "settings.display.apply";

std::string control(const std::string& connector, const std::string& field) {
    return "display.output." + connector + "." + field;
}

class DisplaysByHand : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(x_.started()) << x_.error(); }

    void light_second_display() {
        ASSERT_TRUE(x_.add_mode("DUMMY1", "1280x720_60",
                                {"74.25", "1280", "1390", "1430", "1650", "720", "725", "730",
                                 "750", "+hsync", "+vsync"}));
        ASSERT_TRUE(
            x_.xrandr({"--output", "DUMMY1", "--mode", "1280x720_60", "--right-of", "DUMMY0"}));
    }

    // The program in a window on the server, its Displays page opened from the sidebar.
    void open_displays() {
        ASSERT_TRUE(app_.start(x_.display(), {"MIRN_DEVICE_STATE="})) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        ASSERT_TRUE(hands_.click(testing::section_row("displays")));
        ASSERT_TRUE(shows("DUMMY0"));
    }

    // Opens the drop-down with a press and chooses with the keys given.
    void choose(const std::string& id, const std::vector<std::string>& keys) {
        ASSERT_TRUE(hands_.click(id)) << id;
        std::vector<std::string> all = keys;
        all.push_back("Return");
        ASSERT_TRUE(hands_.keys(all));
    }

    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }
    // Whether some text of the window holds `words`, within a few seconds.
    bool says(const std::string& words) {
        return testing::becomes([&] {
            return testing::find_node(testing::accessibility(app_), [&](const json& node) {
                       return node["label"].get<std::string>().find(words) != std::string::npos;
                   }).has_value();
        });
    }
    // The first node of the window whose label holds `words`, soon; null when none does.
    json text_with(const std::string& words) {
        json found;
        (void)testing::becomes([&] {
            const auto node = testing::find_node(testing::accessibility(app_), [&](const json& n) {
                return n["label"].get<std::string>().find(words) != std::string::npos;
            });
            if (node) found = *node;
            return node.has_value();
        });
        return found;
    }
    json node(const std::string& id) {
        return testing::node_with_id(testing::accessibility(app_), id);
    }
    // Whether the node lies wholly inside the window, where the person sees it.
    static bool in_window(const json& node) {
        return node.is_object() && node["bounds"][1].get<double>() >= 0.0 &&
               node["bounds"][3].get<double>() <= kWindowHeight;
    }
    // Whether the keyboard is on `id`, soon, and the control stands in the window: a control
    // the keyboard was handed to is one the person sees.
    bool holds_keyboard_in_view(const std::string& id) {
        const testing::Window window(app_);
        return testing::becomes([&] { return window.focused(id) && in_window(node(id)); });
    }
    std::string focused_id() { return testing::Window(app_).focused_id(); }
    std::string value_of(const std::string& id) {
        const json node = testing::node_with_id(testing::accessibility(app_), id);
        return node.is_object() && node["value"].is_string() ? node["value"].get<std::string>()
                                                             : std::string();
    }
    // The control's value once it holds `wanted`, and still after a second more: the page
    // shows a staged choice for good, not until its next turn.
    bool keeps_value(const std::string& id, const std::string& wanted) {
        if (!testing::becomes([&] { return value_of(id) == wanted; })) return false;
        std::this_thread::sleep_for(1500ms);
        return value_of(id) == wanted;
    }

    // A layout the dummy driver cannot take staged: DUMMY0 turned a quarter to the right.
    void stage_a_turn() {
        open_displays();
        choose(control("DUMMY0", "transform"), {"Down"});
        ASSERT_TRUE(shows("Apply display changes"));
    }
    struct Refused {
        json said;       // the refusal's words
        json try_again;  // the button in Apply's place
    };
    // Once Apply, standing at `before`, was pressed: the server's refusal, in the window, and Try
    // again where Apply was.
    Refused refusal_of_apply(const json& before) {
        Refused refused{text_with("cannot be turned a quarter to the right"), node(kApply)};
        EXPECT_TRUE(in_window(refused.said)) << refused.said;
        EXPECT_EQ(refused.try_again.value("label", ""), "Try again") << refused.try_again;
        EXPECT_EQ(refused.try_again.value("bounds", json())[1], before["bounds"][1])
            << refused.try_again;
        return refused;
    }

    XorgDummy x_;
    testing::RunningApp app_;
    testing::XHands hands_{x_.display(), app_};
};

// A choice shows in its control while it is staged; a layout the server refuses stays staged,
// shown, and can be thrown away, after which nothing of it is left.
TEST_F(DisplaysByHand, AStagedChoiceShowsAndARefusedOneCanBeDiscarded) {
    light_second_display();
    open_displays();
    ASSERT_TRUE(shows("DUMMY1"));
    const std::string rotation = control("DUMMY1", "transform");
    ASSERT_EQ(value_of(rotation), "Landscape");

    choose(rotation, {"Down"});
    ASSERT_TRUE(shows("Apply display changes"));
    EXPECT_TRUE(keeps_value(rotation, "Portrait right")) << value_of(rotation);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-by-hand-staged"));

    // The dummy driver cannot turn a display: the change is refused, and stays staged.
    ASSERT_TRUE(hands_.click("settings.display.apply"));
    ASSERT_TRUE(shows("Display change was not applied"));
    EXPECT_TRUE(says("cannot be turned a quarter to the right"));
    EXPECT_TRUE(keeps_value(rotation, "Portrait right")) << value_of(rotation);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-by-hand-refused"));

    ASSERT_TRUE(hands_.click("settings.display.discard"));
    EXPECT_TRUE(shows("No unapplied display changes."));
    EXPECT_TRUE(keeps_value(rotation, "Landscape")) << value_of(rotation);
    EXPECT_FALSE(testing::tree_shows(testing::accessibility(app_), "Display change was not applied"));
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
}

// A refusal is said under the control pressed, in the window, and moves nothing above it.
TEST_F(DisplaysByHand, ARefusedPressIsSaidUnderTheControlPressed) {
    light_second_display();
    open_displays();
    ASSERT_TRUE(shows("DUMMY1"));
    ASSERT_TRUE(hands_.click(control("DUMMY1", "enabled")));
    ASSERT_TRUE(shows("Apply display changes"));

    // Both displays off is no layout: refused, beside the switch that asked for it.
    const std::string first = control("DUMMY0", "enabled");
    ASSERT_TRUE(hands_.reach(first));
    const json before = node(first);
    ASSERT_TRUE(hands_.click(first));
    const json said = text_with("at least one display must stay in use");
    ASSERT_TRUE(said.is_object());
    const json after = node(first);
    EXPECT_EQ(after["bounds"], before["bounds"]);
    EXPECT_TRUE(in_window(said)) << said;
    EXPECT_GE(said["bounds"][1].get<double>(), after["bounds"][3].get<double>());
    EXPECT_LT(said["bounds"][1].get<double>() - after["bounds"][3].get<double>(), 60.0) << said;
    EXPECT_EQ(after["states"]["checked"], true) << after;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-by-hand-refused-in-place"));
}

// Apply pressed where the page opens, in the lower part of the window with room under it: the
// server's refusal comes after the card has said, in Apply's place, that the change is being
// applied. The refusal stands under Try again, which takes Apply's place, and the keyboard stays
// there, in view: not on the next control of the page, Night light, below the window.
TEST_F(DisplaysByHand, ARefusedApplyIsSaidUnderTryAgainWhichKeepsTheKeyboard) {
    stage_a_turn();
    // Brought up with the wheel until it has room under it for an answer: there what stands
    // over it would be far from the press.
    const auto low = [&] { return node(kApply)["bounds"][3].get<double>() > kWindowHeight - 80.0; };
    for (int notch = 0; notch < 20 && low(); ++notch) {
        const json was = node(kApply);
        ASSERT_TRUE(hands_.scroll(true));
        ASSERT_TRUE(testing::becomes([&] { return node(kApply)["bounds"] != was["bounds"]; }));
    }
    const json before = node(kApply);
    ASSERT_TRUE(in_window(before)) << before;
    ASSERT_LT(before["bounds"][3].get<double>(), kWindowHeight - 60.0) << before;

    ASSERT_TRUE(hands_.click(kApply));
    const auto [said, after] = refusal_of_apply(before);
    ASSERT_TRUE(said.is_object() && after.is_object());
    EXPECT_GE(said["bounds"][1].get<double>(), after["bounds"][3].get<double>())
        << said << " over " << after;
    // Over it stands only the card's own name, right over its row.
    const json title = text_with("Display change was not applied");
    EXPECT_EQ(title.value("role", ""), "heading") << title;
    const double gap = after["bounds"][1].get<double>() - title["bounds"][3].get<double>();
    EXPECT_TRUE(gap >= 0.0 && gap < 40.0) << title << " over " << after;
    EXPECT_TRUE(holds_keyboard_in_view(kApply)) << focused_id() << node(focused_id());
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-by-hand-refused-apply"));
}

// The same press of Apply at the window's foot, where it stands once the keyboard has come to
// it: under Try again the refusal would be out of sight, or brought into view by moving the
// button away from the press. It stands over it, in the window, and Try again keeps the place.
TEST_F(DisplaysByHand, ARefusedApplyAtTheWindowsFootIsSaidOverTryAgain) {
    stage_a_turn();
    // Tab shows the control it reaches with no more scrolling than it needs.
    const testing::Window window(app_);
    for (int tab = 0; tab < 12 && !window.focused(kApply); ++tab) {
        const std::string left = focused_id();
        ASSERT_TRUE(hands_.keys({"Tab"}));
        ASSERT_TRUE(testing::becomes([&] { return focused_id() != left; }));
    }
    ASSERT_TRUE(holds_keyboard_in_view(kApply)) << focused_id();
    const json before = node(kApply);
    ASSERT_GT(before["bounds"][3].get<double>(), kWindowHeight - 56.0) << before;

    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"space"}));
    const auto [said, after] = refusal_of_apply(before);
    ASSERT_TRUE(said.is_object() && after.is_object());
    EXPECT_LE(said["bounds"][3].get<double>(), after["bounds"][1].get<double>())
        << said << " under " << after;
    EXPECT_TRUE(holds_keyboard_in_view(kApply)) << focused_id() << node(focused_id());
}

// A refusal goes with the layout it refused: thrown away, it says nothing of the next choice.
// The Keep card shows both its answers, and a change nobody kept says so when it goes back.
TEST_F(DisplaysByHand, ARefusalGoesWithItsLayoutAndAnUnkeptChangeSaysItWentBack) {
    light_second_display();
    open_displays();
    ASSERT_TRUE(shows("DUMMY1"));
    choose(control("DUMMY1", "transform"), {"Down"});
    ASSERT_TRUE(shows("Apply display changes"));
    ASSERT_TRUE(hands_.click("settings.display.apply"));
    ASSERT_TRUE(shows("Display change was not applied"));
    // The buttons go with the layout: the keyboard stays where Discard was, on what it came to.
    ASSERT_TRUE(hands_.click("settings.display.discard"));
    ASSERT_TRUE(shows("No unapplied display changes."));
    EXPECT_TRUE(holds_keyboard_in_view(kAnswer)) << focused_id() << node(focused_id());
    EXPECT_EQ(node(kAnswer).value("label", ""), "Staged display changes discarded.");

    const std::string position = control("DUMMY1", "position");
    choose(position, {"End"});
    ASSERT_TRUE(keeps_value(position, "Below of DUMMY0")) << value_of(position);
    EXPECT_TRUE(shows("Apply display changes"));
    EXPECT_FALSE(
        testing::tree_shows(testing::accessibility(app_), "Display change was not applied"));
    EXPECT_FALSE(testing::find_node(testing::accessibility(app_), [](const json& n) {
                     return n["label"].get<std::string>().find("cannot be turned") !=
                            std::string::npos;
                 }).has_value());
    EXPECT_EQ(value_of(control("DUMMY1", "transform")), "Landscape");

    ASSERT_TRUE(hands_.click("settings.display.apply"));
    ASSERT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1") == "1280x720+0+1536"; }))
        << x_.geometry("DUMMY1");
    ASSERT_TRUE(shows("Keep this display configuration?"));
    EXPECT_TRUE(testing::becomes([&] {
        return in_window(node("settings.display.keep")) &&
               in_window(node("settings.display.revert"));
    })) << node("settings.display.keep")
        << node("settings.display.revert");
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-by-hand-keep"));

    // Nothing pressed: the server goes back at the deadline, and the page says why.
    const auto limit = std::chrono::steady_clock::now() + 25s;
    while (x_.geometry("DUMMY1") != "1280x720+2048+0" && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
    const json note = text_with("Display changes reverted: they were not kept in time.");
    EXPECT_TRUE(note.is_object());
    EXPECT_TRUE(in_window(note)) << note;
    // Keep, which held the keyboard, went: the keyboard is on the note that says why, in view.
    EXPECT_TRUE(holds_keyboard_in_view(kAnswer)) << focused_id() << node(focused_id());
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-by-hand-unkept"));
}

// Apply asks whether to keep the layout: the countdown starts with the keyboard on Keep, so that
// Return keeps it, and the keyboard stays on the page once the question goes.
TEST_F(DisplaysByHand, TheKeepCountdownStartsWithTheKeyboardOnKeep) {
    light_second_display();
    open_displays();
    ASSERT_TRUE(shows("DUMMY1"));
    const std::string position = control("DUMMY1", "position");
    choose(position, {"End"});
    ASSERT_TRUE(keeps_value(position, "Below of DUMMY0")) << value_of(position);
    ASSERT_TRUE(hands_.click("settings.display.apply"));
    ASSERT_TRUE(shows("Keep this display configuration?"));
    const testing::Window window(app_);
    EXPECT_TRUE(testing::becomes([&] { return window.focused("settings.display.keep"); }))
        << window.focused_id();
    testing::pause_to_look();
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] {
        return !testing::tree_shows(testing::accessibility(app_), "Keep this display configuration?");
    }));
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+0+1536");
    // Not on to the next control of the page (Night light, which a second Space would turn off
    // unseen, below the window): on the answer, where Keep was.
    EXPECT_TRUE(holds_keyboard_in_view(kAnswer)) << window.focused_id()
                                                 << node(window.focused_id());
    EXPECT_EQ(node(kAnswer).value("label", ""), "Display changes kept.");
}

// A display lit while the page is open is offered at once, and a choice that names it reaches
// the section; a press the program refuses says so on the page, and the control shows what is
// true again.
TEST_F(DisplaysByHand, EveryChoiceThePageShowsReachesItsSectionOrSaysWhyNot) {
    open_displays();
    light_second_display();
    ASSERT_TRUE(shows("DUMMY1"));
    const std::string position = control("DUMMY0", "position");

    // Left, Right, Above and Below of DUMMY1: the last.
    choose(position, {"End"});
    EXPECT_TRUE(shows("Apply display changes"));
    EXPECT_TRUE(keeps_value(position, "Below of DUMMY1")) << value_of(position);
    ASSERT_TRUE(hands_.click("settings.display.discard"));
    ASSERT_TRUE(shows("No unapplied display changes."));

    // Every scale offered is staged; the X server, which shows displays at 100% only, refuses
    // it when it is applied, and the layout can be thrown away.
    const std::string scale = control("DUMMY0", "scale");
    ASSERT_EQ(value_of(scale), "100%");
    choose(scale, {"End"});
    EXPECT_TRUE(shows("Apply display changes"));
    EXPECT_TRUE(keeps_value(scale, "200%")) << value_of(scale);
    ASSERT_TRUE(hands_.click("settings.display.apply"));
    EXPECT_TRUE(says("The X server cannot scale DUMMY0"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-by-hand-refused-press"));
    ASSERT_TRUE(hands_.click("settings.display.discard"));
    EXPECT_TRUE(shows("No unapplied display changes."));
    EXPECT_TRUE(keeps_value(scale, "100%")) << value_of(scale);
    EXPECT_EQ(x_.geometry("DUMMY0"), "2048x1536+0+0");
}

}  // namespace displays_by_hand
}  // namespace
}  // namespace settings
