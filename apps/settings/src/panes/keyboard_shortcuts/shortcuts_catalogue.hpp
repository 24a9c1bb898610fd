#pragma once

// What Keyboard Shortcuts offers to automation: the vim-navigation toggle and one free-text
// setting per built-in shortcut.

#include <string>
#include <string_view>

#include "actions/resource.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::keyboard_shortcuts {

inline constexpr std::string_view kVimModeAction = "vim-mode";
inline constexpr std::string_view kVimModeKey = "shortcuts.vim_mode";

// The action id of a shortcut's key: "shortcuts.quick_settings" gives "quick-settings".
std::string shortcut_action_id(std::string_view key);

// Adds "vim-mode" and the 21 shortcut actions after "open", in catalogue order.
void keyboard_shortcuts_catalogue(mirn::actions::Resource& resource,
                                  const actions::CatalogueInputs& inputs);

}  // namespace settings::panes::keyboard_shortcuts
