#include "os_actions/privacy/privacy_microphone.hpp"

#include "media/audio_graph.hpp"

namespace mirn::os_actions::privacy::microphone {

void add_status(PrivacyStatus& status) {
    auto graph = mirn::media::audio::enumerate();
    if (!graph) {
        status.microphone_uses_unread = std::move(graph.error().message);
        return;
    }
    if (const auto* source = graph->default_source())
        status.microphone_mute = source->muted ? 1 : 0;
    for (const auto& stream : graph->recording_streams) {
        status.active_uses.insert(status.active_uses.begin(),
                                  ActiveUse{stream.name, use_microphone});
    }
}

}  // namespace mirn::os_actions::privacy::microphone
