/*
 * Rebuilds the microphone half of a privacy status from one audio graph reading, so that the same
 * status can be refreshed with each new reading.
 */
#include "os_actions/privacy/privacy_microphone.hpp"

#include <algorithm>

#include "media/audio_graph.hpp"

namespace mirn::os_actions::privacy {

void take_microphone_uses(PrivacyStatus& status, const mirn::media::audio::GraphReading& graph) {
    // Clearing the old microphone uses first keeps repeated calls from piling them up, while the
    // camera uses stay.
    std::erase_if(status.active_uses,
                  [](const ActiveUse& use) { return use.kind == use_microphone; });
    // The mute stays 2 (unavailable) when the reading failed or when the graph has no default
    // source.
    status.microphone_mute = 2;
    if (!graph) {
        status.microphone_uses_unread = graph.error().message;
        return;
    }
    status.microphone_uses_unread.reset();
    if (const auto* source = graph->default_source()) status.microphone_mute = source->muted ? 1 : 0;
    std::vector<ActiveUse> recording;
    for (const auto& stream : graph->recording_streams) {
        recording.push_back(ActiveUse{stream.name, use_microphone});
    }
    status.active_uses.insert(status.active_uses.begin(), recording.begin(), recording.end());
}

namespace microphone {

void add_status(PrivacyStatus& status) { take_microphone_uses(status, mirn::media::audio::enumerate()); }

}  // namespace microphone
}  // namespace mirn::os_actions::privacy
