/*
 * Checks Theme: the built-in names and their order, that each named theme has its own background
 * and readable text, exact-name lookup, clamping of the UI and text scales, a theme read from a
 * config fixture, and badge tones. It also checks chrome::shell::selection_tier across row states
 * and the inset of surface::edge_outline. Fixture files are read from under the directory that
 * MIRN_TEST_FIXTURES names.
 */
#include "ui/theme/theme.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "ui/chrome/shell.hpp"
#include "ui/surface/edge_outline.hpp"

namespace mirn::ui::theme {
namespace {

const std::filesystem::path kFixtures =
    std::filesystem::path(MIRN_TEST_FIXTURES) / "runtime/ui/ui/theme";

TEST(Theme, NamedThemesAndUnknownNames) {
    const std::vector<std::string_view> expected = {
        "Dark",    "Light", "Mirn Blue", "Catppuccin Mocha", "Catppuccin Latte",
        "Dracula", "Nord",  "Gruvbox",   "Gruvbox Light",    "Solarized",
        "OLED",    "Beige"};
    const auto names = Theme::names();
    EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), expected);
    // Backgrounds are collected as RGB triples, so the size check after the loop shows that no two
    // named themes share a background.
    std::set<std::tuple<float, float, float>> backgrounds;
    for (std::string_view name : names) {
        SCOPED_TRACE(name);
        const auto theme = Theme::named(name);
        ASSERT_TRUE(theme.has_value());
        EXPECT_EQ(theme->name, name);
        const draw::Color bg = theme->colors.background;
        backgrounds.insert({bg.r, bg.g, bg.b});
        // Text stays readable on every background: the luminance gap is large.
        auto luma = [](draw::Color c) { return 0.2126F * c.r + 0.7152F * c.g + 0.0722F * c.b; };
        EXPECT_GT(std::abs(luma(theme->colors.text) - luma(bg)), 0.5F);
        EXPECT_EQ(theme->is_dark, luma(bg) < 0.5F);
    }
    EXPECT_EQ(backgrounds.size(), names.size());
    // High Contrast is found by named() even though names() does not list it.
    EXPECT_EQ(Theme::named("High Contrast")->name, "High Contrast");
    EXPECT_FALSE(Theme::named("dark").has_value());  // names are exact
    EXPECT_FALSE(Theme::named("").has_value());
    EXPECT_TRUE(Theme::high_contrast().is_high_contrast);
    EXPECT_FALSE(Theme::light().is_dark);
    EXPECT_NE(Theme::dark().colors.text, Theme::dark().colors.background);
}

TEST(Theme, ScalesAreClamped) {
    struct Case {
        double requested;
        double expected;
    };
    // Out-of-range values clamp to kMinScale or kMaxScale. NaN is not clamped but falls back to
    // 1.0, and infinity clamps to kMaxScale.
    const Case cases[] = {{1.25, 1.25},
                          {0.1, Theme::kMinScale},
                          {9.0, Theme::kMaxScale},
                          {std::numeric_limits<double>::quiet_NaN(), 1.0},
                          {std::numeric_limits<double>::infinity(), Theme::kMaxScale}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_DOUBLE_EQ(Theme::dark().with_ui_scale(c.requested).ui_scale, c.expected);
        EXPECT_DOUBLE_EQ(Theme::dark().with_text_scale(c.requested).text_scale, c.expected);
    }
    // text_size scales a base size by text_scale: 13 × 1.5 = 19.5.
    EXPECT_DOUBLE_EQ(Theme::dark().with_text_scale(1.5).text_size(13), 19.5);
    EXPECT_TRUE(Theme::dark().with_reduced_motion(true).reduced_motion);
}

TEST(Theme, ConfiguredThemeReadsItsFileAndSkipsBadValues) {
    // In this light theme read from the file, card_radius is expected to be Theme::light()'s own
    // value, so that value is not taken from the file. A file that is absent still yields a theme,
    // named Custom and with the dark accent.
    const Theme t = Theme::configured_from(kFixtures / "custom.conf");
    EXPECT_EQ(t.name, "Sunset");
    EXPECT_FALSE(t.is_dark);
    EXPECT_EQ(t.colors.accent, draw::Color::rgb(0xFF8800));
    EXPECT_DOUBLE_EQ(t.corner_radius, 6.0);
    EXPECT_DOUBLE_EQ(t.card_radius, Theme::light().card_radius);

    const Theme missing = Theme::configured_from(kFixtures / "absent.conf");
    EXPECT_EQ(missing.name, "Custom");
    EXPECT_EQ(missing.colors.accent, Theme::dark().colors.accent);
}

TEST(Theme, BadgeTonesAreDistinctAndUnknownIsNeutral) {
    const Theme t = Theme::dark();
    std::set<std::tuple<float, float, float>> seen;
    // The five tones, 0 to 4, must give five different backgrounds. Tone 200 lies outside them and
    // gets tone 0's background.
    for (std::uint8_t tone = 0; tone <= 4; ++tone) {
        const draw::Color bg = t.badge(tone).background;
        seen.insert({bg.r, bg.g, bg.b});
    }
    EXPECT_EQ(seen.size(), 5U);
    EXPECT_EQ(t.badge(200).background, t.badge(0).background);
}

TEST(SelectionTier, StatesDifferAsTheRowExpects) {
    const Theme t = Theme::dark();
    using chrome::shell::selection_tier;
    // Idle has no fill and no outline, and hover adds fill. Selection adds the edge outline, and
    // pressing adds more fill and shrinks the row below scale 1. Reduced motion keeps the scale at
    // 1, and high contrast adds an inner line.
    const auto idle = selection_tier(t, false, false, false);
    const auto hovered = selection_tier(t, false, true, false);
    const auto selected = selection_tier(t, true, false, false);
    const auto pressed = selection_tier(t, true, true, true);
    EXPECT_EQ(idle.fill_strength, 0.0);
    EXPECT_FALSE(idle.edge_outline);
    EXPECT_GT(hovered.fill_strength, 0.0);
    EXPECT_TRUE(selected.edge_outline);
    EXPECT_GT(pressed.fill_strength, selected.fill_strength);
    EXPECT_LT(pressed.scale, 1.0);
    EXPECT_DOUBLE_EQ(selection_tier(t.with_reduced_motion(true), true, true, true).scale, 1.0);
    EXPECT_TRUE(selection_tier(Theme::high_contrast(), true, false, false).inner_line);
}

TEST(EdgeOutline, SitsHalfAUnitInside) {
    // The outline is inset by half a unit: radius 8 becomes 7.5, and the first arc sits at x = 100
    // − 0.5 − 7.5 = 92. A rectangle only 0.5 wide leaves no room after the inset, so its path is
    // empty.
    const draw::Path path = surface::edge_outline({0, 0, 100, 40}, 8);
    ASSERT_FALSE(path.empty());
    const auto& first = path.segments().front();
    EXPECT_EQ(first.verb, draw::Path::Verb::arc);
    EXPECT_DOUBLE_EQ(first.radius, 7.5);
    EXPECT_DOUBLE_EQ(first.point.x, 100 - 0.5 - 7.5);
    EXPECT_TRUE(surface::edge_outline({0, 0, 0.5, 40}, 8).empty());
}

}  // namespace
}  // namespace mirn::ui::theme
