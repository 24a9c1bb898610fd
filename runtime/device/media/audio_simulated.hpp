#pragma once

// For the implementation files of media and of os_actions' audio only: the audio graph, its
// changes and the session tools on the simulated device document.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "media/audio_graph.hpp"
#include "media/audio_runtime.hpp"

namespace mirn::media::audio::simulated {

std::expected<AudioGraph, Error> enumerate();
std::expected<void, Error> set_default_sink(std::uint32_t sink_id);
std::expected<void, Error> set_default_source(std::uint32_t source_id);
std::expected<void, Error> route_stream(std::uint32_t stream_id, std::uint32_t route_target);
std::expected<void, Error> unroute_stream(std::uint32_t stream_id);
std::expected<void, Error> set_node_volume(std::uint32_t node_id, float volume);
std::expected<void, Error> set_node_mute(std::uint32_t node_id, bool muted);
std::expected<void, Error> set_device_profile(std::uint32_t device_id, std::uint32_t profile_index);

}  // namespace mirn::media::audio::simulated

namespace mirn::media::audio_runtime::simulated {

Capabilities capabilities();
std::expected<std::unique_ptr<ChannelTest>, audio::Error> start_channel_test(
    const std::string& node_name, bool left);
std::expected<std::unique_ptr<MicrophoneMeter>, audio::Error> start_microphone_meter(
    const std::string& node_name, std::chrono::milliseconds duration);

}  // namespace mirn::media::audio_runtime::simulated
