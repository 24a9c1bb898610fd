#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "media/audio_graph.hpp"

// Session-level audio tools: the speaker channel test and the microphone level meter.
namespace mirn::media::audio_runtime {

struct Capabilities {
    bool balance = false;
    bool mono = false;
    bool channel_test = false;
    bool microphone_meter = false;
    bool operator==(const Capabilities&) const = default;
};

// A running speaker test; it ends by itself after a short tone, or when dropped.
class ChannelTest {
  public:
    virtual ~ChannelTest() = default;
    virtual bool is_running() const = 0;
};

// A running microphone level meter; it ends after its duration, or when dropped. It keeps no
// audio, only the current level.
class MicrophoneMeter {
  public:
    virtual ~MicrophoneMeter() = default;
    virtual bool is_running() const = 0;
    // From 0 to 1.
    virtual float level() const = 0;
};

class AudioRuntimeControl {
  public:
    virtual ~AudioRuntimeControl() = default;

    // All false when the audio server cannot be reached.
    virtual Capabilities capabilities() const;
    // Plays a short, quiet tone on one channel of the stereo sink named `node_name`.
    virtual std::expected<std::unique_ptr<ChannelTest>, audio::Error> start_channel_test(
        const std::string& node_name, bool left) const;
    virtual std::expected<std::unique_ptr<MicrophoneMeter>, audio::Error> start_microphone_meter(
        const std::string& node_name, std::chrono::milliseconds duration) const;
};

// How long the speaker test's tone lasts.
inline constexpr std::chrono::milliseconds kChannelTestLength{1200};

}  // namespace mirn::media::audio_runtime
