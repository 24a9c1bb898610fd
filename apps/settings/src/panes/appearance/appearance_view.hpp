#pragma once

#include "collab/document.hpp"
#include "preferences/personal_prefs.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::appearance {

// The page: the theme and sizes, the accessibility toggles, the theme as applied, and how the
// choices are shared. Its controls keep their values in `document`, which outlives the page.
mirn::toolkit::WidgetBox appearance_page(const AppearancePrefs& prefs,
                                         mirn::collab::Document& document);

}  // namespace settings::panes::appearance
