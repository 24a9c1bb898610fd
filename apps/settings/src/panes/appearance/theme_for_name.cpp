/*
 * Maps a stored theme name to a theme, checking the "custom:" prefix before the toolkit's named
 * themes and falling back to the dark theme.
 */
#include "panes/appearance/theme_for_name.hpp"

namespace settings::panes::appearance {

mirn::ui::theme::Theme theme_for_name(std::string_view name) {
    using mirn::ui::theme::Theme;
    if (name.starts_with(kCustomThemePrefix)) return Theme::configured();
    if (auto named = Theme::named(name)) return *std::move(named);
    return Theme::dark();
}

}  // namespace settings::panes::appearance
