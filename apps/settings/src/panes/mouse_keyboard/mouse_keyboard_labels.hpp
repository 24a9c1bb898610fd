#pragma once

// What the Mouse & Keyboard page shows for stored input values: the compose key's label and
// the key-repeat slider with its caption.

#include <optional>
#include <string>
#include <string_view>

#include "lib/device_prefs.hpp"

namespace settings::panes {

// "Right Alt" for "ralt", ...; "Disabled" for none or a value the list does not know.
std::string_view compose_label(const std::optional<std::string>& compose_key);

struct KeyRepeatView {
    double slider = 0.0;
    std::string caption;
};

// With both a delay and a rate stored, the slider stands at the rate between 10 and 50 keys per
// second and the caption tells both; otherwise the slider shows the plain repeat value.
KeyRepeatView key_repeat_view(const InputPrefs& input);

}  // namespace settings::panes
