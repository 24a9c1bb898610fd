#include "panes/sound/sound_access.hpp"

#include <utility>

#include "media/audio_graph.hpp"

namespace settings {

namespace {

std::vector<std::uint32_t> node_ids(const std::vector<mirn::media::audio::AudioNode>& nodes) {
    std::vector<std::uint32_t> ids;
    for (const auto& node : nodes) ids.push_back(node.id);
    return ids;
}

std::vector<std::uint32_t> stream_ids(const std::vector<mirn::media::audio::AudioStream>& streams) {
    std::vector<std::uint32_t> ids;
    for (const auto& stream : streams) ids.push_back(stream.id);
    return ids;
}

AudioInventory audio_inventory() {
    AudioInventory inventory;
    auto graph = mirn::media::audio::enumerate();
    if (!graph) {
        inventory.readable = false;
        return inventory;
    }
    inventory.sinks = node_ids(graph->sinks);
    inventory.sources = node_ids(graph->sources);
    inventory.playback_streams = stream_ids(graph->playback_streams);
    inventory.recording_streams = stream_ids(graph->recording_streams);
    for (const auto& device : graph->devices) {
        AudioCardState card{device.id, {}};
        for (const auto& profile : device.profiles) {
            card.profiles.push_back({profile.index, profile.available});
        }
        inventory.devices.push_back(std::move(card));
    }
    return inventory;
}

}  // namespace

SoundAccess live_sound_access() { return {audio_inventory}; }

}  // namespace settings
