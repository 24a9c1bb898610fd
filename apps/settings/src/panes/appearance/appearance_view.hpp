#pragma once

#include "collab/document.hpp"
#include "preferences/personal_prefs.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::appearance {

// The page: the theme and sizes, the accessibility toggles, the theme as applied, and how the
// choices are shared. Its controls keep their values in `document`, which outlives the page, and
// show `shown`; the applied theme is `in_force`, the one stored, which differs while a change of
// the person's waits for its save.
mirn::toolkit::WidgetBox appearance_page(const AppearancePrefs& shown,
                                         const AppearancePrefs& in_force,
                                         mirn::collab::Document& document);

}  // namespace settings::panes::appearance
