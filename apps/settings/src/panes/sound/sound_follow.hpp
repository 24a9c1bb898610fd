#pragma once

// What the Sound page shows after the audio server changed: the graph's devices, defaults,
// levels, streams and profiles over what the page showed before, and the control document moved
// along with it wherever it showed the old value. Pure: the pane calls these on the UI thread.

#include <string>

#include "collab/document.hpp"
#include "media/audio_graph.hpp"
#include "panes/sound/sound_state.hpp"

namespace settings::panes::sound {

// `before` with `graph` in effect. The default output's volume and mute and the default input's
// level are the graph's; without a session manager (no default, no level any tool can read) they
// are unknown. The per-stream and per-card values are the graph's, for what it holds now.
SoundState followed_graph(const SoundState& before, mirn::media::audio::AudioGraph graph);

// `before` with the graph unreadable for `failure`: nothing read from it stands (devices,
// streams, levels), so nothing is shown as if it had been.
SoundState followed_failure(const SoundState& before, std::string failure);

// Fills the per-stream and per-card values from the state's own graph.
void take_stream_and_card_values(SoundState& state);

// Moves each key of the control document that showed what `before` held to what `after` holds;
// a key that holds something else is a change the person made, left to its request. A stream or
// card that `before` did not have gets its keys written.
void follow_document(mirn::collab::Document& doc, const SoundState& before,
                     const SoundState& after);

}  // namespace settings::panes::sound
