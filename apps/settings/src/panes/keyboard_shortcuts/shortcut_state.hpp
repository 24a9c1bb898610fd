#pragma once

#include <array>
#include <string>

#include "settings_store/hardware/desktop_controls.hpp"
#include "settings_store/hardware/shortcut_config.hpp"

namespace settings::panes::keyboard_shortcuts {

using ShortcutTexts =
    std::array<std::string, mirn::settings_store::hardware::ShortcutConfig::kActionCount>;

// The desktop's shortcuts and vim switch as the Keyboard Shortcuts pane keeps them: the records
// it saves and the text of each action's chord as last stored (empty while unbound).
struct ShortcutState {
    mirn::settings_store::hardware::ShortcutConfig shortcuts;
    ShortcutTexts chord_texts;
    mirn::settings_store::hardware::DesktopControlsConfig controls;
    // The vim flag as last stored; `controls` holds it as it will be saved.
    bool vim_stored = false;
};

// Each action's chord text in the record; empty for an unbound action.
ShortcutTexts chord_texts_of(const mirn::settings_store::hardware::ShortcutConfig& config);

// Both records as stored.
ShortcutState load_shortcut_state();

}  // namespace settings::panes::keyboard_shortcuts
