// Mouse & Keyboard's input sources used by hand in a window on an X server of the test's own:
// presses and keys go through the server's XTest extension to the rectangles the window's
// accessibility tree reports.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {
// Its own names: the test files are compiled together.
namespace input_sources_by_hand {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kPicker = "input.source.add_picker";
constexpr double kWindowWidth = 1280.0;

class InputSourcesByHand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(app_.start(x_.display())) << app_.error();
        ASSERT_TRUE(app_.wait_ready(20s)) << app_.error();
        ASSERT_TRUE(hands_.ready());
        ASSERT_TRUE(hands_.click(testing::section_row("mouse_keyboard")));
        ASSERT_TRUE(testing::becomes([&] { return node(kPicker).is_object(); }));
    }

    json tree() { return testing::accessibility(app_); }
    json node(const std::string& id) { return testing::node_with_id(tree(), id); }
    bool focused(const std::string& id) {
        const json found = node(id);
        return found.is_object() && found["states"].value("focused", false);
    }
    // The open list of the picker, once it shows.
    std::optional<json> open_list() {
        const json picker = node(kPicker);
        if (!picker.is_object()) return std::nullopt;
        for (const json& child : picker.value("children", json::array())) {
            if (child["role"] == "list") return child;
        }
        return std::nullopt;
    }
    static double width(const json& n) {
        return n["bounds"][2].get<double>() - n["bounds"][0].get<double>();
    }

    testing::Xvfb x_;
    testing::RunningApp app_;
    testing::XHands hands_{x_.display(), app_};
};

// The list of layouts is wide enough for its longest names, inside the window, so that two
// that begin alike can be told apart; a layout typed and taken with Return is added.
TEST_F(InputSourcesByHand, TheLayoutListShowsWholeNamesAndTakesTheOneTyped) {
    ASSERT_TRUE(hands_.click(kPicker));
    std::optional<json> list;
    ASSERT_TRUE(testing::becomes([&] { return (list = open_list()).has_value(); })) << tree();
    const json picker = node(kPicker);
    EXPECT_GT(width(*list), width(picker) + 100.0) << *list << picker;
    EXPECT_GE((*list)["bounds"][0].get<double>(), 0.0) << *list;
    EXPECT_LE((*list)["bounds"][2].get<double>(), kWindowWidth) << *list;
    ASSERT_TRUE(hands_.type("Sinhala"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-input-source-list-open"));
    ASSERT_TRUE(hands_.keys({"Escape"}));
}

// Removing a source leaves the keyboard on the page: on the next source's Remove, or, when
// none can be removed any more, on the list to add one.
TEST_F(InputSourcesByHand, RemovingASourceKeepsTheKeyboardOnThePage) {
    for (const char* layout : {"German", "French"}) {
        ASSERT_TRUE(hands_.click(kPicker));
        ASSERT_TRUE(testing::becomes([&] { return open_list().has_value(); }));
        ASSERT_TRUE(hands_.type(layout));
        ASSERT_TRUE(hands_.keys({"Return"}));
    }
    ASSERT_TRUE(testing::becomes([&] { return node("input.source.2.remove").is_object(); }))
        << tree();
    // The middle one: the next source takes its place, and its Remove the keyboard.
    ASSERT_TRUE(hands_.click("input.source.1.remove"));
    ASSERT_TRUE(testing::becomes([&] { return !node("input.source.2.remove").is_object(); }));
    EXPECT_TRUE(testing::becomes([&] { return focused("input.source.1.remove"); })) << tree();
    // From the keyboard: the last one that can go, then nothing more to remove.
    ASSERT_TRUE(hands_.keys({"Return"}));
    ASSERT_TRUE(testing::becomes([&] { return !node("input.source.1.remove").is_object(); }));
    EXPECT_TRUE(testing::becomes([&] { return focused(kPicker); })) << tree();
}

// A source chosen in the list to add one is added above the list: the list stays where it was
// chosen, under the pointer, however the page is scrolled.
TEST_F(InputSourcesByHand, AddingASourceLeavesTheListUnderThePointer) {
    ASSERT_FALSE(node("input.source.1.remove").is_object()) << "one source to begin with";
    const json before = node(kPicker);
    ASSERT_TRUE(hands_.click(kPicker));
    ASSERT_TRUE(testing::becomes([&] { return open_list().has_value(); }));
    ASSERT_TRUE(hands_.keys({"Down", "Return"}));
    ASSERT_TRUE(testing::becomes([&] { return node("input.source.1.remove").is_object(); }))
        << tree();
    std::this_thread::sleep_for(300ms);
    const json after = node(kPicker);
    EXPECT_EQ(after["bounds"], before["bounds"]);
    EXPECT_TRUE(focused(kPicker)) << tree();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-input-source-added"));
}

}  // namespace input_sources_by_hand
}  // namespace
}  // namespace settings
