#pragma once

#include <vector>

#include "input/keyboard_layouts.hpp"
#include "panes/mouse_keyboard/text_assistance.hpp"
#include "preferences/device_prefs.hpp"

namespace settings::panes::mouse_keyboard {

// What the Mouse & Keyboard page shows, read when the pane is made: the executor builds the
// section anew after each input change, so nothing here goes stale while it is shown.
struct MouseKeyboardState {
    // Normalised: the active source is among the sources.
    InputPrefs input;
    std::vector<input::KeyboardLayoutEntry> catalogue;
    // The flags as last stored; the page's switches show the control document's values.
    TextAssistance stored;
};

// The state from the preferences document, the settings store and the layout catalogue.
MouseKeyboardState load_mouse_keyboard_state();

}  // namespace settings::panes::mouse_keyboard
