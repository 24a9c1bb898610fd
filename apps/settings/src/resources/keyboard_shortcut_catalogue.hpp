#pragma once

// The desktop's 21 built-in keyboard shortcuts: the one table that the Keyboard Shortcuts page,
// its section resource and the setting-key classifier read.

#include <array>
#include <cstdint>
#include <string_view>

namespace settings::actions {

struct KeyboardShortcutDefinition {
    // The control id and setting key ("shortcuts.search").
    std::string_view key;
    std::string_view label;
    // The action number in the desktop's shortcut record.
    std::uint8_t action;
    std::string_view description;
};

inline constexpr std::string_view kShortcutKeyPrefix = "shortcuts.";
// Shortcuts with a lower action number form the "System" group, the others "Desktop navigation".
inline constexpr std::uint8_t kFirstNavigationShortcut = 5;

const std::array<KeyboardShortcutDefinition, 21>& keyboard_shortcut_catalogue();

}  // namespace settings::actions
