/*
 * Tests normalise_input_prefs, which changes only the keyboard sources. A "name(variant)" source
 * becomes "name:variant", repeated and invalid list entries are dropped, and the active layout is
 * put first in the list. A broken active layout takes the first usable list entry, and "us" is
 * used when nothing is usable.
 */
#include "preferences/input_prefs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

TEST(NormaliseInputPrefs, RewritesOnlyTheKeyboardSources) {
    InputPrefs prefs;
    prefs.natural_scroll = true;
    prefs.touchpad_natural_scroll = std::nullopt;
    prefs.mouse_pointer_speed = 0.25;
    prefs.key_repeat_delay_ms = 500;
    prefs.key_repeat_rate_hz = 30;
    prefs.accel_profile = "flat";
    prefs.compose_key = "ralt";
    prefs.pen_output = "eDP-1";
    prefs.keyboard_layout = "fr(azerty)";
    // The list has a repeated "us", a variant in parentheses and an entry that is not valid, while
    // the other fields must come through unchanged.
    prefs.keyboard_layouts = {"us", "us", "de(nodeadkeys)", "not valid"};

    InputPrefs expected = prefs;
    expected.keyboard_layout = "fr:azerty";
    // The active "fr:azerty" is missing from the list, so it goes in front. The second "us" and
    // "not valid" are dropped, and "de(nodeadkeys)" is rewritten.
    expected.keyboard_layouts = {"fr:azerty", "us", "de:nodeadkeys"};

    normalise_input_prefs(prefs);
    EXPECT_EQ(prefs, expected);
}

TEST(NormaliseInputPrefs, SourceCases) {
    struct Case {
        const char* name;
        std::string layout;
        std::vector<std::string> layouts;
        std::string expected_layout;
        std::vector<std::string> expected_layouts;
    };
    // When the active "gb" was removed from the list by hand, it is put back in front. When the
    // active layout is empty, the first list entry "se" becomes active. When nothing is usable,
    // both fall back to "us".
    const Case cases[] = {
        {"defaults stay", "us", {"us"}, "us", {"us"}},
        {"document without a list keeps its active layout", "de", {}, "de", {"de"}},
        {"active source removed from the list by hand",
         "gb",
         {"us", "de"},
         "gb",
         {"gb", "us", "de"}},
        {"broken active source", "", {"se", "no"}, "se", {"se", "no"}},
        {"nothing usable", "??", {}, "us", {"us"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputPrefs prefs;
        prefs.keyboard_layout = c.layout;
        prefs.keyboard_layouts = c.layouts;
        normalise_input_prefs(prefs);
        EXPECT_EQ(prefs.keyboard_layout, c.expected_layout);
        EXPECT_EQ(prefs.keyboard_layouts, c.expected_layouts);
    }
}

}  // namespace
}  // namespace settings
