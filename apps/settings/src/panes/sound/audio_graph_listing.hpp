#pragma once

// The audio graph as last read, off the UI thread (see LatestListing): at start, and when a
// listing or a check finds it stale. The catalogue lists its devices and streams and the audio
// checks judge a request against it, so neither waits for the audio server.

#include <expected>
#include <string>

#include "media/audio_graph.hpp"
#include "panes/kit/latest_listing.hpp"

namespace settings::panes::sound {

// The graph, or the layer's text when it could not be read.
using KnownGraph = std::expected<mirn::media::audio::AudioGraph, std::string>;

// Asks the audio server now; blocks, so only ever on a worker.
KnownGraph read_audio_graph();

LatestListing<KnownGraph>& audio_graph_listing();

// Starts a load for the pane table at start of the program; never waits.
void start_audio_graph_listing();

}  // namespace settings::panes::sound
