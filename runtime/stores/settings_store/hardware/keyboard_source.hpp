#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirn::settings_store::hardware {

// One keyboard input source: an XKB layout, optionally narrowed to one of its variants.
struct KeyboardInputSource {
    // The canonical identifier: "layout" or "layout:variant".
    std::string id;
    std::string layout;
    // Empty for the layout itself.
    std::string variant;

    // Accepts "layout", "layout:variant" and the rules notation "layout(variant)", with
    // surrounding whitespace. Names are ASCII letters, digits, '_' and '-', starting with a
    // letter or digit, so that a source can never smuggle syntax into the keymap it selects.
    static std::optional<KeyboardInputSource> parse(std::string_view code);

    friend bool operator==(const KeyboardInputSource&, const KeyboardInputSource&) = default;
};

}  // namespace mirn::settings_store::hardware
