#pragma once

// What a shortcut row says when the chord recorded in it was not taken: in words, in the row.

#include <cstdint>
#include <string>

#include "settings_store/hardware/key_chord.hpp"

namespace settings::panes::keyboard_shortcuts {

// Why `ShortcutConfig::set` answered `code` for `chord`: the shortcut that holds it by its label,
// the desktop guide's key, or a key that needs Ctrl, Alt or Super (a key that types or moves
// about, bound for the whole desktop, would be taken from every program).
std::string shortcut_refusal_text(std::uint8_t code,
                                  const mirn::settings_store::hardware::KeyChord& chord);

// Why a recorded text is no chord at all (`KeyChord::parse`'s reason).
std::string unreadable_chord_text(const std::string& reason);

}  // namespace settings::panes::keyboard_shortcuts
