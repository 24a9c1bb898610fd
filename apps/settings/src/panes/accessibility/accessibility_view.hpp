#pragma once

#include <optional>
#include <string>

#include "collab/document.hpp"
#include "preferences/personal_prefs.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::accessibility {

// The page: vision, pointer, typing, more assistive technology, and how the settings are
// shared. The on-screen keyboard and the screen reader are tested afresh at every build.
// `waiting`: a change waits for another program that holds the settings, said below the
// cards so that no control moves when the notice comes or goes.
mirn::toolkit::WidgetBox accessibility_page(const AppearancePrefs& appearance,
                                            const AccessibilityPrefs& accessibility,
                                            mirn::collab::Document& document,
                                            bool waiting = false);

}  // namespace settings::panes::accessibility
