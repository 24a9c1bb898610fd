/*
 * Reduces the audio graph to the ids-only AudioInventory that the audio checks test against.
 * live_sound_access pairs two sources of it. audio_inventory asks the server now and stores what
 * it read in the shared listing as the latest reading. last_read_graph answers from that listing's
 * latest reading without asking, and is null until a reading exists.
 */
#include "panes/sound/sound_access.hpp"

#include <string>
#include <utility>

#include "media/audio_graph.hpp"
#include "panes/sound/audio_graph_listing.hpp"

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

AudioInventory inventory_of(const panes::sound::KnownGraph& graph) {
    AudioInventory inventory;
    // A failed read gives empty lists with readable false, which check_against_graph lets through.
    if (!graph) {
        inventory.readable = false;
        return inventory;
    }
    inventory.sinks = node_ids(graph->sinks);
    inventory.sources = node_ids(graph->sources);
    inventory.playback_streams = stream_ids(graph->playback_streams);
    inventory.recording_streams = stream_ids(graph->recording_streams);
    // Each card keeps only its id and each profile's index and availability, which is all that
    // check_audio compares.
    for (const auto& device : graph->devices) {
        AudioCardState card{device.id, {}};
        for (const auto& profile : device.profiles) {
            card.profiles.push_back({profile.index, profile.available});
        }
        inventory.devices.push_back(std::move(card));
    }
    return inventory;
}

// A check that had to ask leaves its answer as the latest reading.
AudioInventory audio_inventory() {
    // The source version is taken before the read and handed back with its result when the reading
    // is remembered.
    auto& listing = panes::sound::audio_graph_listing();
    std::string version = listing.source_version();
    panes::sound::KnownGraph graph = panes::sound::read_audio_graph();
    AudioInventory inventory = inventory_of(graph);
    listing.remember(std::move(graph), std::move(version));
    return inventory;
}

std::shared_ptr<const SoundAccess> last_read_graph() {
    auto known = panes::sound::audio_graph_listing().latest_reading();
    if (!known) return nullptr;
    // The inventory is built once and captured, so each call returns the same copy. The nested
    // latest is null.
    return std::make_shared<const SoundAccess>(
        SoundAccess{[inventory = inventory_of(*known)] { return inventory; }, nullptr});
}

}  // namespace

SoundAccess live_sound_access() { return {audio_inventory, last_read_graph}; }

}  // namespace settings
