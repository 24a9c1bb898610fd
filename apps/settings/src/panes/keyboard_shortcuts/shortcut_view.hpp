#pragma once

// The Keyboard Shortcuts page: "System" and "Desktop navigation", one recorder per shortcut
// and the vim switch. UI thread only.

#include "collab/document.hpp"
#include "panes/keyboard_shortcuts/shortcut_state.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::keyboard_shortcuts {

// `loaded` holds the chords as the pane loaded them; the recorders follow the document after.
WidgetBox shortcut_view(const ShortcutTexts& loaded, mirn::collab::Document& document);

}  // namespace settings::panes::keyboard_shortcuts
