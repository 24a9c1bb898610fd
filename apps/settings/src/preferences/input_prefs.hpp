#pragma once

#include "preferences/device_prefs.hpp"

namespace settings {

// Rewrites the input section's keyboard sources in place to the settings store's normal form:
// `keyboard_layout` and `keyboard_layouts` change, no other field does.
void normalise_input_prefs(InputPrefs& prefs);

}  // namespace settings
