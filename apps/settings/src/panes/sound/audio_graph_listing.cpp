/*
 * Holds one process-wide LatestListing of the audio graph, filled by read_audio_graph, which turns
 * an enumeration failure into its message text.
 */
#include "panes/sound/audio_graph_listing.hpp"

#include <utility>

namespace settings::panes::sound {

KnownGraph read_audio_graph() {
    auto graph = mirn::media::audio::enumerate();
    if (!graph) return std::unexpected(std::move(graph.error().message));
    return std::move(*graph);
}

LatestListing<KnownGraph>& audio_graph_listing() {
    // A function-local static, built on the first call and shared by every later caller.
    static LatestListing<KnownGraph> listing(read_audio_graph, std::chrono::seconds(3));
    return listing;
}

void start_audio_graph_listing() { audio_graph_listing().refresh(); }

}  // namespace settings::panes::sound
