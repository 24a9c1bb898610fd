// The labels the Appearance page shows for stored values, and the themes they apply.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "panes/appearance/appearance_themes.hpp"
#include "panes/appearance/theme_for_name.hpp"
#include "preferences/text_sizes.hpp"
#include "support/private_home.hpp"

namespace settings::panes::appearance {
namespace {

using mirn::ui::theme::Theme;

// Each scale takes the nearest preset's label, values outside the range clamp to the end presets,
// and a tie goes to the earlier one: 1.375 is halfway between 125% and 150%, so the UI scale reads
// 125%; 1.075 is halfway between Default's 1.0 and Large's 1.15, so it reads Default.
TEST(AppearanceLabels, AStoredScaleShowsTheNearestLabelAndTheEarlierWinsATie) {
    struct Case {
        double scale;
        const char* text_size;
        const char* ui_scale;
    };
    const Case cases[] = {
        {0.5, "Small", "90%"},     {0.85, "Small", "90%"},     {1.0, "Default", "100%"},
        {1.07, "Default", "110%"}, {1.075, "Default", "110%"}, {1.2, "Large", "125%"},
        {1.375, "Larger", "125%"}, {1.3, "Larger", "125%"},    {3.0, "Larger", "150%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_size_label(c.scale), c.text_size) << c.scale;
        EXPECT_EQ(ui_scale_label(c.scale), c.ui_scale) << c.scale;
    }
}

// The label must match exactly: a change of case, a trailing space or a missing percent sign gives
// no scale.
TEST(AppearanceLabels, OnlyAnExactLabelGivesAScale) {
    EXPECT_EQ(text_size_from_label("Larger"), 1.3);
    EXPECT_EQ(text_size_from_label("Small"), 0.85);
    EXPECT_EQ(text_size_from_label("larger"), std::nullopt);
    EXPECT_EQ(text_size_from_label("Larger "), std::nullopt);
    EXPECT_EQ(ui_scale_from_label("125%"), 1.25);
    EXPECT_EQ(ui_scale_from_label("125"), std::nullopt);
}

TEST(AppearanceThemes, StoredNamesResolveToTheirTheme) {
    testing::PrivateHome home;
    std::filesystem::create_directories(home.root() / "config/mirn");
    // A configured custom theme based on Nord and named Harbour, which "custom:harbour" resolves
    // to.
    std::ofstream(home.root() / "config/mirn/theme.conf") << "base = Nord\nname = Harbour\n";
    struct Case {
        const char* stored;
        const char* shown;
    };
    // A name that matches no theme, such as "Sepia", falls back to Dark.
    const Case cases[] = {
        {"Gruvbox Light", "Gruvbox Light"},
        {"custom:harbour", "Harbour"},
        {"Sepia", "Dark"},
        {"", "Dark"},
    };
    // theme_for_name and theme_from_prefs must agree on every stored name.
    for (const Case& c : cases) {
        EXPECT_EQ(theme_for_name(c.stored).name, c.shown) << c.stored;
        AppearancePrefs prefs;
        prefs.theme = c.stored;
        EXPECT_EQ(theme_from_prefs(prefs).name, c.shown) << c.stored;
    }
}

TEST(AppearanceThemes, HighContrastReplacesTheAppliedThemeButThePreviewKeepsTheNamedOne) {
    AppearancePrefs prefs;
    prefs.theme = "Nord";
    prefs.high_contrast = true;
    prefs.reduce_motion = true;
    prefs.ui_scale = 1.1;
    prefs.text_scale = 1.3;
    // The applied theme is swapped for the high-contrast one, yet it keeps the reduced-motion
    // flag.
    const Theme applied = theme_from_prefs(prefs);
    EXPECT_EQ(applied.name, Theme::high_contrast().name);
    EXPECT_TRUE(applied.reduced_motion);
    // The preview keeps Nord's name and colours and only carries the high-contrast flag.
    const Theme preview = preview_theme(prefs);
    EXPECT_EQ(preview.name, "Nord");
    EXPECT_TRUE(preview.is_high_contrast);
    EXPECT_TRUE(preview.reduced_motion);
    EXPECT_EQ(preview.colors.background, Theme::named("Nord")->colors.background);
    // The scales are narrowed to 32 bits and still read as whole percentages.
    EXPECT_EQ(percent_text(applied.ui_scale), "110%");
    EXPECT_EQ(percent_text(applied.text_scale), "130%");
    // 1.25 narrows to a 32-bit float exactly, unlike 1.1 and 1.3, which must still round to whole
    // percentages.
    EXPECT_EQ(percent_text(static_cast<float>(1.25)), "125%");
}

}  // namespace
}  // namespace settings::panes::appearance
