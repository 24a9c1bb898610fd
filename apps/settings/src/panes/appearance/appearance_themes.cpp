/*
 * Builds the themes and labels that come from stored appearance preferences. Both theme builders
 * start from a base theme and pass it through with_prefs, which layers the UI scale, text scale
 * and reduced motion on top. The UI-scale label helpers forward to the shared scale functions over
 * kUiScales. The theme choices are copied from the toolkit's list of theme names.
 */
#include "panes/appearance/appearance_themes.hpp"

#include <algorithm>
#include <cmath>

#include "panes/appearance/appearance_keys.hpp"
#include "panes/appearance/theme_for_name.hpp"

namespace settings::panes::appearance {
namespace {

using mirn::ui::theme::Theme;

Theme with_prefs(Theme theme, const AppearancePrefs& prefs) {
    return theme.with_ui_scale(static_cast<float>(prefs.ui_scale))
        .with_text_scale(static_cast<float>(prefs.text_scale))
        .with_reduced_motion(prefs.reduce_motion);
}

}  // namespace

Theme theme_from_prefs(const AppearancePrefs& prefs) {
    return with_prefs(prefs.high_contrast ? Theme::high_contrast() : theme_for_name(prefs.theme),
                      prefs);
}

Theme preview_theme(const AppearancePrefs& prefs) {
    Theme theme = with_prefs(theme_for_name(prefs.theme), prefs);
    // with_prefs never reads high_contrast, so the flag is copied onto the preview by hand while
    // the colours stay the named theme's.
    theme.is_high_contrast = prefs.high_contrast;
    return theme;
}

std::string_view ui_scale_label(double scale) { return nearest_scale_label(kUiScales, scale); }

std::optional<double> ui_scale_from_label(std::string_view label) {
    return scale_from_label(kUiScales, label);
}

std::vector<std::string> ui_scale_labels() { return scale_labels(kUiScales); }

std::vector<std::string> theme_choices() {
    std::vector<std::string> names;
    for (std::string_view name : Theme::names()) names.emplace_back(name);
    return names;
}

bool is_theme_choice(std::string_view name) {
    return std::ranges::find(Theme::names(), name) != Theme::names().end();
}

// lround rounds halves away from zero. For example, 1.125 gives 112.5, which becomes "113%", and
// 0.999 gives "100%".
std::string percent_text(double scale) { return std::to_string(std::lround(scale * 100.0)) + "%"; }

}  // namespace settings::panes::appearance
