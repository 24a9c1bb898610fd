/*
 * Builds the Sound page's reading of the device and the helpers that read the graph. read_sound
 * loads the audio preferences and enumerates the graph. It makes the preferred devices the
 * defaults and takes the levels from the graph when a session manager holds them, else from the
 * backend's tools. The device lists come from the graph when it has nodes. The remaining helpers
 * set which node is default, name a stream's route and find a stream by id.
 */
#include "panes/sound/sound_state.hpp"

#include <algorithm>

#include "panes/sound/sound_catalogue.hpp"
#include "preferences/preferences.hpp"

namespace settings::panes::sound {
namespace {

using mirn::media::audio::AudioNode;

// First node with that display name; with duplicate names the earlier one wins.
const AudioNode* first_named(const std::vector<AudioNode>& nodes, const std::string& name) {
    auto found = std::ranges::find(nodes, name, &AudioNode::display_name);
    return found == nodes.end() ? nullptr : &*found;
}

}  // namespace

// Every other node and entry is cleared, so an id not present leaves none marked default.
void mark_default(mirn::media::audio::AudioGraph& graph, AudioDeviceLists& lists, bool output,
                  std::uint32_t id) {
    for (AudioNode& node : output ? graph.sinks : graph.sources) node.is_default = node.id == id;
    for (AudioDeviceEntry& entry : output ? lists.sinks : lists.sources) {
        entry.is_default = entry.id == id;
    }
}

SoundReading read_sound(const AudioBackend& backend) {
    SoundReading reading;
    reading.prefs = load_preferences().audio;
    // The balance is pinned to 0..1 here, so the page never shows an out-of-range one.
    reading.prefs.balance = std::clamp(reading.prefs.balance, 0.0F, 1.0F);
    if (auto graph = backend.enumerator->enumerate()) {
        reading.graph = std::move(*graph);
    } else {
        // A failed enumeration leaves an empty graph, and the levels then come from the tools.
        reading.graph_failure = std::move(graph.error().message);
    }
    reading.capabilities = backend.runtime->capabilities();
    // The preferred devices become the defaults first, so that the levels read are theirs.
    AudioDeviceLists unused;
    if (const auto& name = reading.prefs.output_device) {
        if (const AudioNode* sink = first_named(reading.graph.sinks, *name)) {
            const std::uint32_t id = sink->id;
            // The graph is marked only when the server accepted the new default.
            if (backend.graph_control->set_default_sink(id)) {
                mark_default(reading.graph, unused, true, id);
            }
        }
    }
    if (const auto& name = reading.prefs.input_device) {
        if (const AudioNode* source = first_named(reading.graph.sources, *name)) {
            const std::uint32_t id = source->id;
            if (backend.graph_control->set_default_source(id)) {
                mark_default(reading.graph, unused, false, id);
            }
        }
    }
    // The graph holds the defaults' levels as the session keeps them; the tools are asked only
    // when it does not tell them.
    const bool session = !reading.graph_failure && reading.graph.session_manager;
    if (const AudioNode* sink = session ? reading.graph.default_sink() : nullptr) {
        reading.output_volume = std::clamp(sink->volume, 0.0F, 1.0F);
        reading.muted = sink->muted;
        reading.output_read = true;
    } else if (auto state = backend.read_volume_state()) {
        reading.output_volume = std::clamp(state->volume, 0.0F, 1.0F);
        reading.muted = state->muted;
        reading.output_read = true;
    } else {
        // The error text is kept for the page; the output volume and mute stay unknown.
        reading.level_failure = std::move(state.error());
    }
    if (const AudioNode* source = session ? reading.graph.default_source() : nullptr) {
        reading.input_volume = std::clamp(source->volume, 0.0F, 1.0F);
        reading.input_read = true;
    } else if (const std::optional<float> input = backend.read_input_volume()) {
        reading.input_volume = *input;
        reading.input_read = true;
    }
    // A graph with any sink or source supplies the lists; otherwise the backend is asked for them.
    if (!reading.graph.sinks.empty() || !reading.graph.sources.empty()) {
        reading.lists = device_lists_from_graph(reading.graph);
    } else {
        reading.lists = backend.read_device_lists();
    }
    return reading;
}

std::string stream_route_label(const mirn::media::audio::AudioGraph& graph,
                               const mirn::media::audio::AudioStream& stream) {
    if (!stream.target_device) return std::string(kDefaultRouteLabel);
    const AudioNode* target = stream.playback ? graph.sink_by_id(*stream.target_device)
                                              : graph.source_by_id(*stream.target_device);
    // A stream aimed at the default device, or at one no longer in the graph, shows the default
    // label.
    if (target == nullptr || target->is_default) return std::string(kDefaultRouteLabel);
    return target->display_name;
}

const mirn::media::audio::AudioStream* find_stream(const mirn::media::audio::AudioGraph& graph,
                                                   std::uint32_t id) {
    // Playback streams are searched before recording streams; an id found in neither gives null.
    for (const auto* list : {&graph.playback_streams, &graph.recording_streams}) {
        auto found = std::ranges::find(*list, id, &mirn::media::audio::AudioStream::id);
        if (found != list->end()) return &*found;
    }
    return nullptr;
}

}  // namespace settings::panes::sound
