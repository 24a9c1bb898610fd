/*
 * Gives each audio and audio-runtime entry point one body that asks simulated_device() on every
 * call. It then forwards the same arguments to the matching function of the simulated backend or
 * the PipeWire backend. No state is kept here, so the backend is chosen at the moment of each
 * call. watch and graph_files divide how changes are followed: PipeWire supplies a watch and no
 * files, and the simulated device supplies no watch and its state file.
 */
#include "media/audio_control.hpp"
#include "media/audio_graph.hpp"
#include "media/audio_runtime.hpp"
#include "media/audio_simulated.hpp"
#include "media/pipewire.hpp"
#include "os_actions/device_backend.hpp"
#include "sim_device/state_path.hpp"

// Every audio call goes to the backend chosen for the process: the machine's PipeWire, or the
// simulated device when one was asked for.
namespace mirn::media::audio {

// AudioEnumerator::enumerate forwards here, so the free function and the default method always
// make the same backend choice.
std::expected<AudioGraph, Error> enumerate() {
    if (mirn::os_actions::simulated_device()) return simulated::enumerate();
    return pipewire::enumerate();
}

std::expected<AudioGraph, Error> AudioEnumerator::enumerate() const { return audio::enumerate(); }

std::unique_ptr<GraphWatch> AudioEnumerator::watch(GraphChanged changed) const {
    // A null watch tells the caller to follow changes through graph_files instead.
    if (mirn::os_actions::simulated_device()) return nullptr;
    return pipewire::watch_graph(std::move(changed));
}

std::vector<std::filesystem::path> AudioEnumerator::graph_files() const {
    // The single entry is the simulated device's state document, which simulated::enumerate reads;
    // PipeWire returns an empty list because its changes arrive through watch.
    if (mirn::os_actions::simulated_device()) return {mirn::sim_device::state_path()};
    return {};
}

// Nothing is checked at this level: the backend that is called validates the id and the value, as
// the simulated one does against its document.
std::expected<void, Error> GraphControl::set_default_sink(std::uint32_t sink_id) const {
    if (mirn::os_actions::simulated_device()) return simulated::set_default_sink(sink_id);
    return pipewire::set_default_sink(sink_id);
}

std::expected<void, Error> GraphControl::set_default_source(std::uint32_t source_id) const {
    if (mirn::os_actions::simulated_device()) return simulated::set_default_source(source_id);
    return pipewire::set_default_source(source_id);
}

std::expected<void, Error> GraphControl::route_stream(std::uint32_t stream_id,
                                                      std::uint32_t route_target) const {
    if (mirn::os_actions::simulated_device())
        return simulated::route_stream(stream_id, route_target);
    return pipewire::route_stream(stream_id, route_target);
}

std::expected<void, Error> GraphControl::unroute_stream(std::uint32_t stream_id) const {
    if (mirn::os_actions::simulated_device()) return simulated::unroute_stream(stream_id);
    return pipewire::unroute_stream(stream_id);
}

std::expected<void, Error> GraphControl::set_node_volume(std::uint32_t node_id,
                                                         float volume) const {
    if (mirn::os_actions::simulated_device()) return simulated::set_node_volume(node_id, volume);
    return pipewire::set_node_volume(node_id, volume);
}

std::expected<void, Error> GraphControl::set_node_mute(std::uint32_t node_id, bool muted) const {
    if (mirn::os_actions::simulated_device()) return simulated::set_node_mute(node_id, muted);
    return pipewire::set_node_mute(node_id, muted);
}

std::expected<void, Error> GraphControl::set_device_profile(std::uint32_t device_id,
                                                            std::uint32_t profile_index) const {
    if (mirn::os_actions::simulated_device())
        return simulated::set_device_profile(device_id, profile_index);
    return pipewire::set_device_profile(device_id, profile_index);
}

}  // namespace mirn::media::audio

namespace mirn::media::audio_runtime {

Capabilities AudioRuntimeControl::capabilities() const {
    if (mirn::os_actions::simulated_device()) return simulated::capabilities();
    return pipewire::capabilities();
}

// `left` is passed through unchanged; the simulated backend ignores it.
std::expected<std::unique_ptr<ChannelTest>, audio::Error> AudioRuntimeControl::start_channel_test(
    const std::string& node_name, bool left) const {
    if (mirn::os_actions::simulated_device()) return simulated::start_channel_test(node_name, left);
    return pipewire::start_channel_test(node_name, left);
}

std::expected<std::unique_ptr<MicrophoneMeter>, audio::Error>
AudioRuntimeControl::start_microphone_meter(const std::string& node_name,
                                            std::chrono::milliseconds duration) const {
    if (mirn::os_actions::simulated_device()) {
        return simulated::start_microphone_meter(node_name, duration);
    }
    return pipewire::start_microphone_meter(node_name, duration);
}

}  // namespace mirn::media::audio_runtime
