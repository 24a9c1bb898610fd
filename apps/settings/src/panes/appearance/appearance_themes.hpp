#pragma once

// What the stored appearance values look like: the theme they apply, the window's preview and
// the labels the page shows for them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preferences/personal_prefs.hpp"
#include "ui/theme/theme.hpp"

namespace settings::panes::appearance {

// The applied theme: the high-contrast theme when high contrast is on, else the stored name's
// theme; then the scales, narrowed to 32 bits, and reduced motion.
mirn::ui::theme::Theme theme_from_prefs(const AppearancePrefs& prefs);

// What the window previews: the stored name's theme even with high contrast on, which it hands
// over as the theme's flag instead.
mirn::ui::theme::Theme preview_theme(const AppearancePrefs& prefs);

// The label of the UI scale nearest to `scale`; the earlier one wins a tie.
std::string_view ui_scale_label(double scale);
std::optional<double> ui_scale_from_label(std::string_view label);

// The UI-scale labels and the twelve theme names, in option order.
std::vector<std::string> ui_scale_labels();
std::vector<std::string> theme_choices();

// Whether `name` is one of the twelve themes a person picks from.
bool is_theme_choice(std::string_view name);

// A scale as a whole percentage: 1.25 gives "125%".
std::string percent_text(double scale);

}  // namespace settings::panes::appearance
