// The labels the Accessibility page shows for stored values and the values its texts stand for.

#include "panes/accessibility/accessibility_labels.hpp"

#include <gtest/gtest.h>

#include "preferences/text_sizes.hpp"

namespace settings::panes::accessibility {
namespace {

TEST(AccessibilityLabels, StoredNumbersShowTheirLabels) {
    struct Case {
        std::uint32_t cursor;
        const char* cursor_label;
    };
    // Cursor sizes map by ranges: up to 30 is Default, 31 to 42 Large, 43 to 56 Larger, and 57 and
    // above Largest.
    const Case cursors[] = {{0, "Default"}, {24, "Default"}, {30, "Default"},
                            {31, "Large"},  {42, "Large"},   {43, "Larger"},
                            {56, "Larger"}, {57, "Largest"}, {100, "Largest"}};
    for (const Case& c : cursors)
        EXPECT_EQ(cursor_size_label(c.cursor), c.cursor_label) << c.cursor;

    // Speech rates map the same way: up to 75 is Slow, 76 to 115 Default, 116 to 160 Fast, and 161
    // up Very fast.
    const std::pair<std::uint16_t, const char*> rates[] = {
        {0, "Slow"},   {75, "Slow"},  {76, "Default"},    {115, "Default"},
        {116, "Fast"}, {160, "Fast"}, {161, "Very fast"}, {65535, "Very fast"}};
    for (const auto& [rate, label] : rates) EXPECT_EQ(speech_rate_label(rate), label) << rate;

    // Only 1000, 2000 and 3000 ms have their own labels; the other intervals checked, 0, 1500 and
    // 3001, read as Manual.
    const std::pair<std::uint16_t, const char*> scans[] = {{0, "Manual"},       {1000, "1 second"},
                                                           {1500, "Manual"},    {2000, "2 seconds"},
                                                           {3000, "3 seconds"}, {3001, "Manual"}};
    for (const auto& [ms, label] : scans) EXPECT_EQ(switch_scan_label(ms), label) << ms;

    // Zooms 2 and 3 show their factor, while 0, 1 and 4 show Off.
    const std::pair<std::uint8_t, const char*> zooms[] = {
        {0, "Off"}, {1, "Off"}, {2, "2×"}, {3, "3×"}, {4, "Off"}};
    for (const auto& [zoom, label] : zooms) EXPECT_EQ(magnifier_label(zoom), label) << int(zoom);

    EXPECT_EQ(text_size_label(1.2), "Large");
    EXPECT_EQ(text_size_label(0.5), "Small");
    EXPECT_EQ(color_filter_label(ColorFilter::GrayscaleInverted), "Grayscale + inverted");
    EXPECT_EQ(screen_reader_voice_label(ScreenReaderVoice::EnglishGb), "English (UK)");
    EXPECT_EQ(switch_key_pair_label(SwitchKeyPair::Digits12), "1 / 2");
}

TEST(AccessibilityLabels, TextsGiveValuesOnlyWhenTheyAreLabels) {
    // Larger reads back as 48, a single size inside its 43 to 56 range.
    EXPECT_EQ(cursor_size_from_label("Larger"), 48U);
    EXPECT_EQ(cursor_size_from_label("Huge"), std::nullopt);
    EXPECT_EQ(color_filter_from_label("Grayscale + inverted"), ColorFilter::GrayscaleInverted);
    EXPECT_EQ(color_filter_from_label("Protanopia"), std::nullopt);
    EXPECT_EQ(screen_reader_voice_from_label("French"), ScreenReaderVoice::French);
    EXPECT_EQ(screen_reader_voice_from_label("Male"), std::nullopt);
    EXPECT_EQ(switch_key_pair_from_label("F9 / F10"), SwitchKeyPair::F9F10);
    EXPECT_EQ(switch_key_pair_from_label("Tab / Enter"), std::nullopt);
    // Largest names a cursor size, not a text size, so it gives no text size.
    EXPECT_EQ(text_size_from_label("Largest"), std::nullopt);
}

TEST(AccessibilityLabels, OnlyTheChoicesOwnLabelsNameAValue) {
    struct Case {
        const char* text;
        std::optional<std::uint8_t> zoom;
        std::optional<std::uint16_t> scan;
        std::optional<std::uint16_t> rate;
    };
    // Each text is tried against all three readers, and at most one of them accepts it.
    const Case cases[] = {
        {"2×", 2, {}, {}},
        {"3×", 3, {}, {}},
        {"Off", 1, {}, {}},
        {"1 second", {}, 1000, {}},
        {"3 seconds", {}, 3000, {}},
        {"Manual", {}, 0, {}},
        {"Slow", {}, {}, 65},
        {"Very fast", {}, {}, 185},
        {"Default", {}, {}, 100},
        // Near misses name nothing: no resting value stands in for them.
        {"x", {}, {}, {}},
        {"fast!", {}, {}, {}},
        {"fast", {}, {}, {}},
        {"2x", {}, {}, {}},
        {"", {}, {}, {}},
    };
    // Off reads back as zoom 1 and Manual as 0 ms. The rate labels give 65, 100 and 185, each
    // inside the range that shows that label.
    for (const Case& c : cases) {
        EXPECT_EQ(magnifier_from_label(c.text), c.zoom) << c.text;
        EXPECT_EQ(switch_scan_from_label(c.text), c.scan) << c.text;
        EXPECT_EQ(speech_rate_from_label(c.text), c.rate) << c.text;
    }
}

}  // namespace
}  // namespace settings::panes::accessibility
