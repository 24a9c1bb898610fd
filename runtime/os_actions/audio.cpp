/*
 * Controls the volume and mute state of the default output device through the media audio graph.
 * Each call enumerates the graph, takes its default sink, and reads that sink's state or sends a
 * change through a fresh GraphControl. Errors from the media layer become Failed, and a graph
 * without a default sink becomes Unavailable.
 */
#include "os_actions/audio.hpp"

#include <cmath>

#include "media/audio_control.hpp"
#include "media/audio_graph.hpp"

namespace os_actions::audio {
namespace {

std::unexpected<Error> failed(const media::audio::Error& e) {
    return std::unexpected(Error{ErrorKind::Failed, e.message});
}

std::expected<media::audio::AudioNode, Error> default_sink() {
    auto graph = media::audio::enumerate();
    if (!graph) return failed(graph.error());
    // The sink is copied out of the graph, so the result stays valid after the graph is gone.
    const media::audio::AudioNode* sink = graph->default_sink();
    if (sink == nullptr) {
        return std::unexpected(Error{ErrorKind::Unavailable, "there is no audio output device"});
    }
    return *sink;
}

}  // namespace

std::expected<VolumeState, Error> get_volume_state() {
    auto sink = default_sink();
    if (!sink) return std::unexpected(sink.error());
    return VolumeState{sink->volume, sink->muted};
}

std::expected<void, Error> set_volume(float percent) {
    // NaN, infinities and values outside 0..100 are rejected before the graph is touched. The
    // graph takes a 0..1 fraction, so 50 is sent as 0.5.
    if (!std::isfinite(percent) || percent < 0.0F || percent > 100.0F) {
        return std::unexpected(
            Error{ErrorKind::Invalid, "output volume must be between 0 and 100 percent"});
    }
    auto sink = default_sink();
    if (!sink) return std::unexpected(sink.error());
    if (auto set = media::audio::GraphControl{}.set_node_volume(sink->id, percent / 100.0F); !set) {
        return failed(set.error());
    }
    return {};
}

std::expected<void, Error> set_mute(bool muted) {
    auto sink = default_sink();
    if (!sink) return std::unexpected(sink.error());
    if (auto set = media::audio::GraphControl{}.set_node_mute(sink->id, muted); !set)
        return failed(set.error());
    return {};
}

std::expected<void, Error> toggle_mute() {
    auto sink = default_sink();
    if (!sink) return std::unexpected(sink.error());
    // The current mute flag comes from one enumeration, and set_mute then enumerates the graph
    // again to write its opposite.
    return set_mute(!sink->muted);
}

}  // namespace os_actions::audio
