#pragma once

// The Sound page, built from what the pane holds; nothing but this state decides what it shows.
// Each control shows its value in the control document and is bound to its action of the Sound
// resource. UI thread only.

#include <memory>

#include "collab/document.hpp"
#include "panes/sound/sound_state.hpp"
#include "toolkit/widget.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::sound {

// The measured heights of the page's lists, kept by the pane: a page built anew after a change
// places their rows where the last one had them.
struct SoundListHeights {
    using Shared = std::shared_ptr<mirn::ui::widget::LazyColumn::Heights>;
    Shared profiles = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    Shared codecs = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    Shared playback = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    Shared recording = std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
};

mirn::toolkit::WidgetBox sound_page(const SoundState& state, mirn::collab::Document& document,
                                    const SoundListHeights& heights = {});

// What the page shows while the device is being read.
mirn::toolkit::WidgetBox sound_page_waiting();

}  // namespace settings::panes::sound
