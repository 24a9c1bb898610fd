#pragma once

// What another program stored in the shortcuts and the vim switch, shown on an open Keyboard
// Shortcuts page: each shortcut whose chord changed shows the stored one, so that the page says
// which keys each shortcut holds and a recording of keys another shortcut now holds is refused
// under the name the page shows.

#include "collab/document.hpp"
#include "panes/keyboard_shortcuts/shortcut_state.hpp"

namespace settings::panes::keyboard_shortcuts {

// Takes `stored` into `state` and the page's keys; true when a chord or the switch changed.
bool show_stored_shortcuts(mirn::collab::Document& document, ShortcutState& state,
                           ShortcutState stored);

}  // namespace settings::panes::keyboard_shortcuts
