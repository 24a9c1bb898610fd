/*
 * Turns a refusal code from the shortcut store, or a failed parse, into the short text shown under
 * a shortcut's recorder.
 */
#include "panes/keyboard_shortcuts/shortcut_refusals.hpp"

#include <algorithm>

#include "resources/keyboard_shortcut_catalogue.hpp"
#include "settings_store/hardware/shortcut_config.hpp"

namespace settings::panes::keyboard_shortcuts {

using mirn::settings_store::hardware::KeyChord;
using mirn::settings_store::hardware::ShortcutConfig;

std::string shortcut_refusal_text(std::uint8_t code, const KeyChord& chord) {
    // Short enough for the line under the recorder, where the row says it.
    if (code == ShortcutConfig::kReservedChord) return chord.display() + " opens the desktop guide";
    if (code == ShortcutConfig::kNeedsModifier) return "Needs Ctrl, Alt or Super";
    // Any other code is read as the action of the shortcut holding the chord and matched against
    // each catalogue entry's action.
    const auto& catalogue = actions::keyboard_shortcut_catalogue();
    const auto holder =
        std::ranges::find(catalogue, code, &actions::KeyboardShortcutDefinition::action);
    if (holder != catalogue.end()) return "Used by " + std::string(holder->label);
    // A code that matches no catalogue action falls back to naming the chord.
    return chord.display() + " was not taken";
}

// The parser's reason is kept unchanged after the prefix.
std::string unreadable_chord_text(const std::string& reason) { return "Not a shortcut: " + reason; }

}  // namespace settings::panes::keyboard_shortcuts
