#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace mirn::settings_store::hardware {

// A key combination for a desktop shortcut: modifiers and one key. Its text is the modifiers
// "Ctrl", "Alt", "Shift" and "Super" in that order and the key, joined by "+" ("Shift+Super+/"),
// with letters upper-case and named keys written as the shortcut recorder writes them ("Space",
// "Page Up", "F1"), so a recorded text and its chord read the same.
struct KeyChord {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    // A printable ASCII character (letters upper-case) or a key name.
    std::string key;

    // Takes the modifiers in any order and letter case ("super+shift+/"). Refuses an empty
    // text, an empty key, a repeated or unknown modifier, a chord of modifiers only and a key
    // that no keyboard names so.
    static std::expected<KeyChord, std::string> parse(std::string_view text);

    std::string display() const;
    bool has_modifiers() const { return ctrl || alt || shift || super; }
    // Whether the key does nothing in a program on its own, so that it may be a shortcut
    // without Ctrl, Alt or Super: a function key, Print Screen, Scroll Lock and Pause.
    bool stands_alone() const;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

}  // namespace mirn::settings_store::hardware
