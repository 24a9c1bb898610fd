#pragma once

// The Sound page, built from what the pane holds; nothing but this state decides what it shows.
// Each control shows its value in the control document and is bound to its action of the Sound
// resource. UI thread only.

#include "collab/document.hpp"
#include "panes/sound/sound_state.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::sound {

mirn::toolkit::WidgetBox sound_page(const SoundState& state, mirn::collab::Document& document);

// What the page shows while the device is being read.
mirn::toolkit::WidgetBox sound_page_waiting();

}  // namespace settings::panes::sound
