/*
 * Loads both stored records into a ShortcutState and renders each action's chord as display text.
 */
#include "panes/keyboard_shortcuts/shortcut_state.hpp"

#include <cstdint>

namespace settings::panes::keyboard_shortcuts {

using mirn::settings_store::hardware::ShortcutConfig;

ShortcutTexts chord_texts_of(const ShortcutConfig& config) {
    ShortcutTexts texts;
    // Visits every action index below kActionCount; an action with no chord keeps an empty string.
    for (std::size_t action = 0; action < texts.size(); ++action) {
        const auto& chord = config.chord(static_cast<std::uint8_t>(action));
        if (chord) texts[action] = chord->display();
    }
    return texts;
}

ShortcutState load_shortcut_state() {
    ShortcutState state;
    state.shortcuts = ShortcutConfig::load();
    state.chord_texts = chord_texts_of(state.shortcuts);
    state.controls = mirn::settings_store::hardware::DesktopControlsConfig::load();
    state.vim_stored = state.controls.vim_mode;
    return state;
}

}  // namespace settings::panes::keyboard_shortcuts
