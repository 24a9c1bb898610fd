/*
 * Puts the default output's volume and mute onto the simulated device. Each operation enumerates
 * the simulated audio graph afresh, finds its default sink and reads or changes that node by id.
 * `fill` puts the four functions into a backend table.
 */
#include "os_actions/audio/audio_simulated.hpp"

#include "media/audio_simulated.hpp"

namespace mirn::os_actions::audio::simulated {
namespace {

std::unexpected<Error> simulated_failure(const mirn::media::audio::Error& e) {
    return std::unexpected(Error{ErrorKind::Failed, e.message});
}

// A failed enumeration is `Failed`, and a graph without a default sink is `Unavailable`. The sink
// is returned by value, so it outlives the enumerated graph.
std::expected<mirn::media::audio::AudioNode, Error> simulated_default_sink() {
    auto graph = mirn::media::audio::simulated::enumerate();
    if (!graph) return simulated_failure(graph.error());
    const mirn::media::audio::AudioNode* sink = graph->default_sink();
    if (sink == nullptr) {
        return std::unexpected(Error{ErrorKind::Unavailable, "there is no audio output device"});
    }
    return *sink;
}

std::expected<VolumeState, Error> get_volume_state() {
    auto sink = simulated_default_sink();
    if (!sink) return std::unexpected(sink.error());
    return VolumeState{sink->volume, sink->muted};
}

std::expected<void, Error> set_volume(float percent) {
    auto sink = simulated_default_sink();
    if (!sink) return std::unexpected(sink.error());
    // Percent becomes a fraction, so 75 is stored as 0.75, the same scale `get_volume_state` reads
    // back unchanged.
    if (auto set = mirn::media::audio::simulated::set_node_volume(sink->id, percent / 100.0F);
        !set) {
        return simulated_failure(set.error());
    }
    return {};
}

std::expected<void, Error> set_mute(bool muted) {
    auto sink = simulated_default_sink();
    if (!sink) return std::unexpected(sink.error());
    if (auto set = mirn::media::audio::simulated::set_node_mute(sink->id, muted); !set)
        return simulated_failure(set.error());
    return {};
}

std::expected<void, Error> toggle_mute() {
    auto sink = simulated_default_sink();
    if (!sink) return std::unexpected(sink.error());
    // The flip rests on the state read here. `set_mute` then enumerates again and sets that node's
    // mute to the opposite value.
    return set_mute(!sink->muted);
}

}  // namespace

void fill(Backend& slots) {
    slots.get_volume_state = get_volume_state;
    slots.set_volume = set_volume;
    slots.set_mute = set_mute;
    slots.toggle_mute = toggle_mute;
}

}  // namespace mirn::os_actions::audio::simulated
