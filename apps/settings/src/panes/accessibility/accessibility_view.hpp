#pragma once

#include <functional>
#include <set>
#include <string>

#include "collab/document.hpp"
#include "preferences/personal_prefs.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::accessibility {

// The page: vision, pointer, typing, more assistive technology, and how the settings are
// shared. The on-screen keyboard and the screen reader are tested afresh at every build.
// `waiting`: the keys of the controls whose press waits for another program that holds the
// settings; each card holding one says so below its controls.
mirn::toolkit::WidgetBox accessibility_page(const AppearancePrefs& appearance,
                                            const AccessibilityPrefs& accessibility,
                                            mirn::collab::Document& document,
                                            const std::set<std::string, std::less<>>& waiting = {});

}  // namespace settings::panes::accessibility
