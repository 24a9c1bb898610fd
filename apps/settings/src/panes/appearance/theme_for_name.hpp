#pragma once

#include <string_view>

#include "ui/theme/theme.hpp"

namespace settings::panes::appearance {

inline constexpr std::string_view kCustomThemePrefix = "custom:";

// The theme a stored theme name stands for: the person's configured theme for a name beginning
// "custom:", the toolkit's theme of that name when it knows it, else the dark theme.
mirn::ui::theme::Theme theme_for_name(std::string_view name);

}  // namespace settings::panes::appearance
