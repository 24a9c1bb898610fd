/*
 * Applies user changes to the PipeWire graph. Defaults, volume, mute and profiles go through
 * wpctl, and stream routes go through pw-metadata entries keyed by stream id. The default, route
 * and profile changes first call enumerate() and check that the object is still in the graph,
 * which costs one extra pw-dump run. Volume and mute go straight to wpctl. Every failure,
 * including one from enumerate, is passed up as an audio::Error.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "media/pipewire.hpp"

// Changes of the graph go through PipeWire's own tools, named by the object ids pw-dump and
// wpctl share. Each change looks the object up first, so that one that has gone away is said so
// plainly rather than as the tool's own message.
namespace mirn::media::pipewire {
namespace {

using audio::Error;

std::string id_text(std::uint32_t id) { return std::to_string(id); }

// Runs wpctl with the given arguments and keeps only success or failure; the tool's output for a
// change is not used.
std::expected<void, Error> run_wpctl_change(std::initializer_list<std::string> args) {
    const std::vector<std::string> list(args);
    auto done = run_tool("wpctl", list);
    if (!done) return std::unexpected(done.error());
    return {};
}

// Searches playback streams and then recording streams, because route and unroute accept either
// kind.
const audio::AudioStream* stream_with(const audio::AudioGraph& graph, std::uint32_t id) {
    for (const auto* streams : {&graph.playback_streams, &graph.recording_streams}) {
        for (const auto& stream : *streams) {
            if (stream.id == id) return &stream;
        }
    }
    return nullptr;
}

}  // namespace

std::expected<void, Error> set_default_sink(std::uint32_t sink_id) {
    auto graph = enumerate();
    if (!graph) return std::unexpected(graph.error());
    if (graph->sink_by_id(sink_id) == nullptr) {
        return std::unexpected(
            Error{"audio output " + id_text(sink_id) + " is no longer available"});
    }
    return run_wpctl_change({"set-default", id_text(sink_id)});
}

std::expected<void, Error> set_default_source(std::uint32_t source_id) {
    auto graph = enumerate();
    if (!graph) return std::unexpected(graph.error());
    if (graph->source_by_id(source_id) == nullptr) {
        return std::unexpected(
            Error{"audio input " + id_text(source_id) + " is no longer available"});
    }
    return run_wpctl_change({"set-default", id_text(source_id)});
}

std::expected<void, Error> route_stream(std::uint32_t stream_id, std::uint32_t route_target) {
    auto graph = enumerate();
    if (!graph) return std::unexpected(graph.error());
    const audio::AudioStream* stream = stream_with(*graph, stream_id);
    if (stream == nullptr) {
        return std::unexpected(
            Error{"audio stream " + id_text(stream_id) + " is no longer available"});
    }
    // A playback stream can only go to a sink, a recording stream only come from a source.
    const auto& nodes = stream->playback ? graph->sinks : graph->sources;
    const bool present = std::ranges::any_of(
        nodes, [&](const audio::AudioNode& node) { return node.route_target == route_target; });
    if (!present) {
        return std::unexpected(
            Error{"audio route target " + id_text(route_target) + " is no longer available"});
    }
    // The session manager moves the stream when its target changes; an older "target.node" is
    // dropped so that it cannot pull the stream back.
    const std::vector<std::string> drop = {"-d", id_text(stream_id), "target.node"};
    (void)run_tool("pw-metadata", drop);
    const std::vector<std::string> set = {id_text(stream_id), "target.object",
                                          id_text(route_target)};
    auto done = run_tool("pw-metadata", set);
    if (!done) return std::unexpected(done.error());
    return {};
}

std::expected<void, Error> unroute_stream(std::uint32_t stream_id) {
    auto graph = enumerate();
    if (!graph) return std::unexpected(graph.error());
    if (stream_with(*graph, stream_id) == nullptr) {
        return std::unexpected(
            Error{"audio stream " + id_text(stream_id) + " is no longer available"});
    }
    // Both keys are cleared so that neither the current nor the older form of the target keeps the
    // stream pinned. The first failure stops the loop and is returned, leaving the remaining key
    // as it was.
    for (const char* key : {"target.object", "target.node"}) {
        const std::vector<std::string> drop = {"-d", id_text(stream_id), key};
        auto done = run_tool("pw-metadata", drop);
        if (!done) return std::unexpected(done.error());
    }
    return {};
}

std::expected<void, Error> set_node_volume(std::uint32_t node_id, float volume) {
    // NaN fails isfinite, so it is rejected along with out-of-range values. level_text then writes
    // the shortest form of the level; for example, 0.5 becomes "0.5".
    if (!std::isfinite(volume) || volume < 0.0F || volume > 1.0F) {
        return std::unexpected(Error{"audio volume must be between 0 and 1"});
    }
    return run_wpctl_change({"set-volume", id_text(node_id), level_text(volume)});
}

std::expected<void, Error> set_node_mute(std::uint32_t node_id, bool muted) {
    // No lookup happens here, unlike the default and route changes; the flag goes to wpctl as 1 or
    // 0.
    return run_wpctl_change({"set-mute", id_text(node_id), muted ? "1" : "0"});
}

std::expected<void, Error> set_device_profile(std::uint32_t device_id,
                                              std::uint32_t profile_index) {
    auto graph = enumerate();
    if (!graph) return std::unexpected(graph.error());
    const audio::AudioDevice* device = graph->device_by_id(device_id);
    if (device == nullptr) {
        return std::unexpected(
            Error{"audio hardware " + id_text(device_id) + " is no longer available"});
    }
    // Profiles are matched by their index field, not by their position in the list, because that
    // index is what set-profile is given below.
    const auto profile =
        std::ranges::find(device->profiles, profile_index, &audio::AudioProfile::index);
    if (profile == device->profiles.end()) {
        return std::unexpected(Error{"audio profile " + id_text(profile_index) +
                                     " does not exist on " + device->name});
    }
    // A profile whose "available" field was "no" is refused with its label before wpctl runs.
    if (!profile->available) {
        return std::unexpected(Error{"audio profile \"" + profile->label + "\" is not available"});
    }
    return run_wpctl_change({"set-profile", id_text(device_id), id_text(profile_index)});
}

}  // namespace mirn::media::pipewire
