#pragma once

// The Mouse & Keyboard page: six cards, every control bound to its action of the section's
// resource, the text-assistance switches to the pane's own switches. UI thread only.

#include "collab/document.hpp"
#include "panes/mouse_keyboard/mouse_keyboard_state.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::mouse_keyboard {

// `waiting`: a text-assistance switch's press waits for another program that holds the
// settings; its card says so.
WidgetBox mouse_keyboard_view(const MouseKeyboardState& state, mirn::collab::Document& document,
                              bool waiting = false);

}  // namespace settings::panes::mouse_keyboard
