/*
 * Holds the one static table of built-in keyboard shortcuts and hands it out by const reference,
 * so every reader sees the same entries in the same order. Each entry pairs a "shortcuts." setting
 * key with its label, its action number and a description. Paired shortcuts share one description
 * string.
 */
#include "resources/keyboard_shortcut_catalogue.hpp"

namespace settings::actions {
namespace {

// Shared descriptions for the previous/next and left/right pairs, so both members of a pair show
// the same text.
constexpr std::string_view kTabGroupCycle = "Cycle tabs in the focused window group";
constexpr std::string_view kJoinGroup = "Join the active tab to the adjacent window group";
constexpr std::string_view kReorderGroup = "Reorder the focused window group";

// Action numbers run 0 to 20 in table order, so each equals the entry's index. Entries 0 to 4 fall
// below kFirstNavigationShortcut (5) and form the System group; the rest form Desktop navigation.
// The size 21 must match the accessor's return type.
constexpr std::array<KeyboardShortcutDefinition, 21> kCatalogue = {{
    {"shortcuts.search", "Open search", 0, "Search apps, documents, settings and actions"},
    {"shortcuts.overview", "Workspace overview", 1, "Show the infinite workspace map"},
    {"shortcuts.lock", "Lock the screen", 2, "Always handled before applications"},
    {"shortcuts.quick_settings", "Quick Settings", 3, "Open the shell control surface"},
    {"shortcuts.help", "Desktop help", 4,
     "F1 opens the desktop guide anywhere; Super+Shift+/ (Super+?) is the configurable shortcut "
     "for the same guide"},
    {"shortcuts.focus_previous_window", "Focus previous window", 5,
     "Move the viewport left along the current strip"},
    {"shortcuts.focus_next_window", "Focus next window", 6,
     "Move the viewport right along the current strip"},
    {"shortcuts.previous_tab", "Previous tab", 7, kTabGroupCycle},
    {"shortcuts.next_tab", "Next tab", 8, kTabGroupCycle},
    {"shortcuts.previous_strip", "Previous strip", 9, "Move the view to the strip above"},
    {"shortcuts.next_strip", "Next strip", 10, "Move the view to the strip below"},
    {"shortcuts.previous_workspace", "Previous workspace", 11,
     "Move the view to the workspace above"},
    {"shortcuts.next_workspace", "Next workspace", 12, "Move the view to the workspace below"},
    {"shortcuts.toggle_maximize", "Maximize or restore window", 13,
     "Super+Up toggles the focused window group"},
    {"shortcuts.detach_tab", "Move tab to new group", 14,
     "Pull the active tab out into its own adjacent window group"},
    {"shortcuts.attach_tab_left", "Move tab into group on left", 15, kJoinGroup},
    {"shortcuts.attach_tab_right", "Move tab into group on right", 16, kJoinGroup},
    {"shortcuts.move_group_left", "Move group left", 17, kReorderGroup},
    {"shortcuts.move_group_right", "Move group right", 18, kReorderGroup},
    {"shortcuts.resize_narrower", "Make window narrower", 19, "Reduce the focused group's width"},
    {"shortcuts.resize_wider", "Make window wider", 20, "Increase the focused group's width"},
}};

}  // namespace

// Returns a reference to the constexpr table, which lives for the whole program, so callers hold
// no copy.
const std::array<KeyboardShortcutDefinition, 21>& keyboard_shortcut_catalogue() {
    return kCatalogue;
}

}  // namespace settings::actions
