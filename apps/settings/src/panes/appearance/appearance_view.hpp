#pragma once

#include <optional>
#include <string>

#include "collab/document.hpp"
#include "preferences/personal_prefs.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::appearance {

// The page: the theme and sizes, the accessibility toggles, the theme as applied, and how the
// choices are shared. Its controls keep their values in `document`, which outlives the page.
// `save_error`: the notice of a save that failed, shown above the cards. `waiting`: a change
// waits for another program that holds the settings, said below the controls so that none of
// them moves when the notice comes or goes.
mirn::toolkit::WidgetBox appearance_page(const AppearancePrefs& prefs,
                                         mirn::collab::Document& document,
                                         const std::optional<std::string>& save_error = {},
                                         bool waiting = false);

}  // namespace settings::panes::appearance
