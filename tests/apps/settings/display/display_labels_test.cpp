/*
 * Checks the display settings' label texts: each value is formatted as the text a person picks and
 * parsed back, parsing accepts only texts the formatters produce, and values between presets snap
 * to the nearest one.
 */
#include "display/display_labels.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace settings::display {
namespace {

// Ties go to the smaller factor: 1.125, halfway between 1.0 and 1.25, gives 100% while 1.126 gives
// 125%; factors below the presets (0.5, -2.0) give 100% and factors above them (3.0) give 200%.
TEST(ScaleLabel, NearestPresetWithTiesToTheSmaller) {
    struct Case {
        double factor;
        const char* label;
    };
    const Case cases[] = {
        {1.0, "100%"},   {1.125, "100%"},  {1.126, "125%"},  {1.3, "125%"},
        {1.375, "125%"}, {1.3751, "150%"}, {1.75, "175%"},   {3.0, "200%"},
        {0.5, "100%"},   {-2.0, "100%"},   {1.8749, "175%"},
    };
    for (const auto& c : cases) EXPECT_EQ(scale_label(c.factor), c.label) << c.factor;
}

// Every preset must round-trip in both directions, so a preset whose label does not parse, or
// whose value snaps to another preset's label, fails here.
TEST(DisplayLabels, PresetsConvertBothWaysAndRefuseOtherTexts) {
    for (const auto& preset : kScalePresets) {
        EXPECT_EQ(scale_from_label(preset.label), preset.factor);
        EXPECT_EQ(scale_label(preset.factor), preset.label);
    }
    for (const auto& row : kOrientationLabels) {
        EXPECT_EQ(orientation_from_label(row.label), row.transform);
        EXPECT_EQ(orientation_label(row.transform), row.label);
    }
    for (const auto& preset : kWarmthPresets) {
        EXPECT_EQ(warmth_from_label(preset.label), preset.kelvin);
        EXPECT_EQ(warmth_label(preset.kelvin), preset.label);
    }
    // Parsing is exact: an unoffered percentage, an inner space, a missing percent sign, empty
    // text and a trailing newline are all refused.
    for (const char* text : {"110%", "100 %", "100", "", "125%\n"}) {
        EXPECT_EQ(scale_from_label(text), std::nullopt) << text;
    }
    for (const char* text : {"landscape", "Portrait", "Landscape ", ""}) {
        EXPECT_EQ(orientation_from_label(text), std::nullopt) << text;
    }
    // 3000 K is refused as text even though warmth_label snaps the number 3000 to Very warm; the
    // space before K and the full name are required too.
    for (const char* text : {"Warm", "Warm · 3700K", "warm · 3700 K", "Warm · 3000 K"}) {
        EXPECT_EQ(warmth_from_label(text), std::nullopt) << text;
    }
    // A transform value outside the table still gets a label, Landscape, rather than none.
    EXPECT_EQ(orientation_label(static_cast<OutputTransform>(9)), "Landscape");
}

// Midpoints resolve to the higher kelvin, the preset the test name calls earlier: 3250, halfway
// between 2800 and 3700, gives Warm while 3249 gives Very warm, and 4100 gives Subtle. 0 and the
// largest uint32 fall to the outer presets.
TEST(WarmthLabel, NearestPresetWithTiesToTheEarlier) {
    struct Case {
        std::uint32_t kelvin;
        const char* label;
    };
    const Case cases[] = {
        {4100, "Subtle · 4500 K"},        {6500, "Subtle · 4500 K"},
        {3000, "Very warm · 2800 K"},     {3250, "Warm · 3700 K"},
        {3249, "Very warm · 2800 K"},     {0, "Very warm · 2800 K"},
        {4294967295U, "Subtle · 4500 K"},
    };
    for (const auto& c : cases) EXPECT_EQ(warmth_label(c.kelvin), c.label) << c.kelvin;
}

// modes[0] and modes[1] differ only in refresh rate, so getting modes[1] back shows that their
// labels differ; the preferred-mode label and an empty list find nothing.
TEST(FindModeByLabel, FirstModeWithThatLabel) {
    const std::vector<OutputMode> modes = {
        {1920, 1080, 60000}, {1920, 1080, 59940}, {2560, 1440, 60000}};
    EXPECT_EQ(find_mode_by_label(modes, modes[1].label()), modes[1]);
    EXPECT_EQ(find_mode_by_label(modes, modes[2].label()), modes[2]);
    EXPECT_EQ(find_mode_by_label(modes, kPreferredModeLabel), std::nullopt);
    EXPECT_EQ(find_mode_by_label(modes, OutputMode{1280, 720, 60000}.label()), std::nullopt);
    EXPECT_EQ(find_mode_by_label({}, modes[0].label()), std::nullopt);
}

TEST(MirrorLabel, ExtendOrMirrorANamedOutput) {
    EXPECT_EQ(mirror_label("Built-in display"), "Mirror Built-in display");
    struct Case {
        const char* label;
        std::optional<MirrorChoice> choice;
    };
    // Only one leading "Mirror " is removed, so an output named "Mirror Dell · card1" keeps its
    // whole name; the prefix is case-sensitive and needs a non-empty name after it.
    const Case cases[] = {
        {"Extend workspace", MirrorChoice{}},
        {"Mirror Built-in display", MirrorChoice{"Built-in display"}},
        {"Mirror Mirror Dell · card1", MirrorChoice{"Mirror Dell · card1"}},
        {"Mirror ", std::nullopt},
        {"Mirror", std::nullopt},
        {"mirror DP-1", std::nullopt},
        {"Extend", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mirror_from_label(c.label), c.choice) << c.label;
}

TEST(PositionLabel, DirectionOfANamedOutput) {
    EXPECT_EQ(position_label(PlacementDirection::Above, "DELL U2720Q"), "Above of DELL U2720Q");
    struct Case {
        const char* label;
        std::optional<Placement> placement;
    };
    // The text splits at the first " of ", so "Above of A of B" names the output "A of B";
    // direction words are case-sensitive and the output name must not be empty.
    const Case cases[] = {
        {"Left of Built-in display", Placement{PlacementDirection::Left, "Built-in display"}},
        {"Right of DP-1", Placement{PlacementDirection::Right, "DP-1"}},
        {"Above of A of B", Placement{PlacementDirection::Above, "A of B"}},
        {"Below of X", Placement{PlacementDirection::Below, "X"}},
        {"Below of ", std::nullopt},
        {"Left DP-1", std::nullopt},
        {"left of DP-1", std::nullopt},
        {"Behind of DP-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(position_from_label(c.label), c.placement) << c.label;
    for (const auto& c : cases) {
        if (c.placement) {
            EXPECT_EQ(position_label(c.placement->direction, c.placement->output_name), c.label);
        }
    }
}

TEST(ColorProfileLabel, SystemDefaultOrAnOfferedProfile) {
    const std::map<std::string, std::string> names = {
        {"icc-srgb", "sRGB"}, {"icc-p3", "Display P3"}, {"icc-p3-b", "Display P3"}};
    EXPECT_EQ(color_profile_label("icc-p3", "Display P3"), "Display P3 · icc-p3");
    struct Case {
        const char* label;
        std::optional<ColorProfileChoice> choice;
    };
    // A label "name · id" parses only when the offered map gives that id that name: "sRGB ·
    // icc-p3" fails, while two ids both named Display P3 stay apart by their ids.
    const Case cases[] = {
        {"System default", ColorProfileChoice{}},
        {"sRGB · icc-srgb", ColorProfileChoice{"icc-srgb"}},
        {"Display P3 · icc-p3-b", ColorProfileChoice{"icc-p3-b"}},
        {"Display P3", std::nullopt},
        {"sRGB · icc-p3", std::nullopt},
        {"Adobe RGB · icc-adobe", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(color_profile_from_label(c.label, names), c.choice) << c.label;
    }
    EXPECT_EQ(color_profile_from_label("System default", {}), ColorProfileChoice{});
}

TEST(OutputStatusLabel, EnabledAndPrimary) {
    EXPECT_EQ(output_status_label(true, true), "Active · primary");
    EXPECT_EQ(output_status_label(true, false), "Active");
    // Disabled wins over primary: a disabled output never reads as primary.
    EXPECT_EQ(output_status_label(false, true), "Disabled");
    EXPECT_EQ(output_status_label(false, false), "Disabled");
}

}  // namespace
}  // namespace settings::display
