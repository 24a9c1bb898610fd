#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The audio graph of the session: output and input devices (sinks, sources), the application
// streams with their routes, and the sound cards with their profiles.
namespace mirn::media::audio {

struct Error {
    std::string message;
    const std::string& text() const noexcept { return message; }
};

// A sink (output) or a source (input).
struct AudioNode {
    std::uint32_t id = 0;
    // The id a stream's route names the node by; the audio server keeps it apart from `id`.
    std::uint32_t route_target = 0;
    std::string node_name;
    std::string display_name;
    std::optional<std::string> codec;
    std::uint32_t channels = 2;
    float volume = 1.0F;
    bool muted = false;
    bool is_default = false;
    bool operator==(const AudioNode&) const = default;
};

struct AudioStream {
    std::uint32_t id = 0;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::uint32_t> target_device;
    std::optional<float> volume;
    bool playback = true;
    bool muted = false;

    // "Name · description", or the name alone.
    std::string label() const;
    bool operator==(const AudioStream&) const = default;
};

struct AudioProfile {
    std::uint32_t index = 0;
    std::string label;
    bool available = false;
    bool operator==(const AudioProfile&) const = default;
};

// A sound card.
struct AudioDevice {
    std::uint32_t id = 0;
    std::string name;
    std::vector<AudioProfile> profiles;
    std::optional<std::uint32_t> active_profile;
    bool operator==(const AudioDevice&) const = default;
};

struct AudioGraph {
    std::vector<AudioNode> sinks;
    std::vector<AudioNode> sources;
    std::vector<AudioStream> playback_streams;
    std::vector<AudioStream> recording_streams;
    std::vector<AudioDevice> devices;
    // Whether a session manager keeps the session's defaults. Without one the server still lists
    // its devices, but none is the default, and the session tools can read no level through it.
    bool session_manager = true;

    const AudioNode* default_sink() const;
    const AudioNode* default_source() const;
    const AudioNode* sink_by_id(std::uint32_t id) const;
    const AudioNode* source_by_id(std::uint32_t id) const;
    const AudioDevice* device_by_id(std::uint32_t id) const;
    // Equal for two graphs with the same nodes, streams, cards and profiles, whatever their
    // volumes, mutes and defaults.
    std::uint64_t topology_signature() const;
    // Equal only when everything a page shows is the same, levels and defaults included.
    bool operator==(const AudioGraph&) const = default;
};

// The graph as read, or why it could not be.
using GraphReading = std::expected<AudioGraph, Error>;

// A running watch on the session's graph; dropping it ends the watch and everything it started.
class GraphWatch {
  public:
    virtual ~GraphWatch() = default;
};

// Called from the watch's own thread with each new reading.
using GraphChanged = std::function<void(GraphReading)>;

// The current graph.
std::expected<AudioGraph, Error> enumerate();

// The replaceable reader a pane holds; the default reads the session's graph.
class AudioEnumerator {
  public:
    virtual ~AudioEnumerator() = default;
    virtual std::expected<AudioGraph, Error> enumerate() const;
    // Follows the graph as the audio server changes it: `changed` gets the graph as first read
    // and again after each change that alters it, or the failure while it cannot be read. None
    // where the server tells no changes (the simulated device): the caller follows `graph_files`.
    virtual std::unique_ptr<GraphWatch> watch(GraphChanged changed) const;
    // Where there is no server to tell its changes, the files the graph is read from (the
    // simulated device's document): the graph changes only when one of them does.
    virtual std::vector<std::filesystem::path> graph_files() const;
};

}  // namespace mirn::media::audio
