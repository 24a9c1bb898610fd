#pragma once

// What the Mouse & Keyboard page shows for stored input values: the compose key's label (from
// the one compose-key table) and the key-repeat slider with its caption.

#include <optional>
#include <string>
#include <string_view>

#include "input/compose_keys.hpp"
#include "preferences/device_prefs.hpp"

namespace settings::panes::mouse_keyboard {

using input::compose_label;

struct KeyRepeatView {
    double slider = 0.0;
    std::string caption;
};

// With both a delay and a rate stored, the slider stands at the rate between 10 and 50 keys per
// second and the caption tells both; otherwise the slider shows the plain repeat value.
KeyRepeatView key_repeat_view(const InputPrefs& input);

}  // namespace settings::panes::mouse_keyboard
