#pragma once

// The audio graph, its changes and the session tools on the machine's own PipeWire, through its
// command-line tools: "pw-dump" for PipeWire's description of its graph, "wpctl" for defaults,
// levels and profiles, "pw-metadata" for a stream's route, "pw-cat" for the speaker test's tone
// and the microphone meter. Each call checks first that a PipeWire server listens, and fails with
// "PipeWire is not running on this system" when none does. The calls block (at most 5 s per tool
// run): make them off the user-interface thread.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "media/audio_graph.hpp"
#include "media/audio_runtime.hpp"

namespace mirn::media::pipewire {

inline constexpr std::chrono::seconds kToolLimit{5};
inline constexpr std::string_view kNotRunning = "PipeWire is not running on this system";

// The socket a PipeWire client connects to: $PIPEWIRE_REMOTE (a name, or a path) in the first
// of $PIPEWIRE_RUNTIME_DIR, $XDG_RUNTIME_DIR and $USERPROFILE; "pipewire-0" by default. None
// when no folder is named.
std::optional<std::filesystem::path> server_socket();
// Fails with kNotRunning unless a server accepts connections on that socket.
std::expected<void, audio::Error> require_server();

// Runs one of PipeWire's tools with `args` (1 MiB of output, 5 s) once a server is there;
// answers its standard output. A failure names the tool and says what it printed.
std::expected<std::string, audio::Error> run_tool(std::string_view program,
                                                  std::span<const std::string> args);

// What "wpctl get-volume" prints: "Volume: 0.40 [MUTED]".
struct VolumeReading {
    float volume = 0.0F;
    bool muted = false;
};
std::optional<VolumeReading> parse_volume(std::string_view text);
// The volume and mute of a node, or of "@DEFAULT_AUDIO_SINK@" / "@DEFAULT_AUDIO_SOURCE@".
std::expected<VolumeReading, audio::Error> read_volume(const std::string& target);
// The shortest text that reads back as `value` ("0.5", "1", "0"), as wpctl takes a level.
std::string level_text(float value);

// The streams the session tools play and record themselves carry this property, and the graph
// leaves them out: the page's own test is not an application.
inline constexpr std::string_view kOwnStreamProperty = "mirn.settings.test";

// The graph in PipeWire's JSON description of itself, as "pw-dump" prints it.
std::expected<audio::AudioGraph, audio::Error> graph_from_dump(std::string_view json_text);
std::expected<audio::AudioGraph, audio::Error> enumerate();

// Follows the graph through a long-running "pw-dump --monitor", which prints the whole graph
// once and then each object that changed. The tool runs while the watch lives (ended with it, and
// with the program) and is started again when it ends while a server is there; while none is,
// the watch reports kNotRunning and looks again every second.
std::unique_ptr<audio::GraphWatch> watch_graph(audio::GraphChanged changed);

std::expected<void, audio::Error> set_default_sink(std::uint32_t sink_id);
std::expected<void, audio::Error> set_default_source(std::uint32_t source_id);
std::expected<void, audio::Error> route_stream(std::uint32_t stream_id, std::uint32_t route_target);
std::expected<void, audio::Error> unroute_stream(std::uint32_t stream_id);
std::expected<void, audio::Error> set_node_volume(std::uint32_t node_id, float volume);
std::expected<void, audio::Error> set_node_mute(std::uint32_t node_id, bool muted);
std::expected<void, audio::Error> set_device_profile(std::uint32_t device_id,
                                                     std::uint32_t profile_index);

audio_runtime::Capabilities capabilities();
std::expected<std::unique_ptr<audio_runtime::ChannelTest>, audio::Error> start_channel_test(
    const std::string& node_name, bool left);
std::expected<std::unique_ptr<audio_runtime::MicrophoneMeter>, audio::Error> start_microphone_meter(
    const std::string& node_name, std::chrono::milliseconds duration);

}  // namespace mirn::media::pipewire
