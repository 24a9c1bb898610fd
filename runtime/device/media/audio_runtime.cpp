/*
 * Simulates the audio runtime against the same state document that the simulated graph comes from.
 * current_graph reads the graph and, when asked, the runtime capability flags, in a single read.
 * The channel test and the microphone meter start only when the document is readable, the
 * capability is on and the named node exists. The objects they return are timers that report
 * running until their end time. The meter also produces a level from a fixed envelope.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "media/audio_simulated.hpp"
#include "media/graph_document.hpp"

namespace mirn::media::audio_runtime {
namespace {

using Clock = std::chrono::steady_clock;
using mirn::sim_device::Json;

class TimedChannelTest final : public ChannelTest {
  public:
    explicit TimedChannelTest(Clock::time_point end) : end_(end) {}
    // It runs for a fixed length from its start; which side was requested makes no difference.
    bool is_running() const override { return Clock::now() < end_; }

  private:
    Clock::time_point end_;
};

// The simulated microphone hears a voice-like envelope scaled by the source's input volume.
class SimulatedMeter final : public MicrophoneMeter {
  public:
    SimulatedMeter(Clock::time_point end, float gain)
        : start_(Clock::now()), end_(end), gain_(gain) {}
    bool is_running() const override { return Clock::now() < end_; }
    float level() const override {
        // After the end the level is 0 rather than the last value.
        if (!is_running()) return 0.0F;
        const double t = std::chrono::duration<double>(Clock::now() - start_).count();
        // The sum stays between 0 and 1 before scaling; at t = 0 it is 0.5, so a source at volume
        // 0.8 reads 0.4.
        const double envelope = 0.5 + 0.35 * std::sin(t * 2.3) + 0.15 * std::sin(t * 7.9);
        // The clamp keeps the level within 0 to 1 whatever gain the document holds.
        return static_cast<float>(std::clamp(envelope * gain_, 0.0, 1.0));
    }

  private:
    Clock::time_point start_;
    Clock::time_point end_;
    float gain_;
};

std::optional<audio::AudioGraph> current_graph(std::optional<Capabilities>* caps = nullptr) {
    std::optional<audio::AudioGraph> graph;
    auto done = mirn::sim_device::read([&](const Json& doc) {
        const Json& audio = doc.at("audio");
        graph = audio::detail::graph_from_document(audio);
        // The flags are read in the same pass as the graph, so both describe one state of the
        // document.
        if (caps != nullptr) {
            const Json& r = audio.at("runtime");
            *caps = Capabilities{r.at("balance").get<bool>(), r.at("mono").get<bool>(),
                                 r.at("channel_test").get<bool>(),
                                 r.at("microphone_meter").get<bool>()};
        }
    });
    // A failed read is reported as no graph, which callers treat as an unreachable server.
    if (!done) return std::nullopt;
    return graph;
}

const audio::AudioNode* by_name(const std::vector<audio::AudioNode>& nodes,
                                const std::string& name) {
    for (const auto& node : nodes) {
        if (node.node_name == name) return &node;
    }
    return nullptr;
}

}  // namespace

namespace simulated {

Capabilities capabilities() {
    std::optional<Capabilities> caps;
    // An unreadable document gives default-constructed capabilities.
    if (!current_graph(&caps) || !caps) return {};
    return *caps;
}

std::expected<std::unique_ptr<ChannelTest>, audio::Error> start_channel_test(
    const std::string& node_name, bool /*left*/) {
    std::optional<Capabilities> caps;
    auto graph = current_graph(&caps);
    // The checks run in order (readable document, capability, output present, stereo), and the
    // first one that fails names the error.
    if (!graph) return std::unexpected(audio::Error{"the audio server is not reachable"});
    if (!caps->channel_test) {
        return std::unexpected(audio::Error{"this audio server cannot play a channel test"});
    }
    const audio::AudioNode* sink = by_name(graph->sinks, node_name);
    if (sink == nullptr) {
        return std::unexpected(
            audio::Error{"audio output " + node_name + " is no longer available"});
    }
    // Only a two-channel output qualifies; a mono or surround sink fails.
    if (sink->channels != 2) {
        return std::unexpected(audio::Error{"the channel test needs a stereo output"});
    }
    return std::make_unique<TimedChannelTest>(Clock::now() + kChannelTestLength);
}

std::expected<std::unique_ptr<MicrophoneMeter>, audio::Error> start_microphone_meter(
    const std::string& node_name, std::chrono::milliseconds duration) {
    std::optional<Capabilities> caps;
    auto graph = current_graph(&caps);
    if (!graph) return std::unexpected(audio::Error{"the audio server is not reachable"});
    if (!caps->microphone_meter) {
        return std::unexpected(audio::Error{"this audio server cannot meter a microphone"});
    }
    const audio::AudioNode* source = by_name(graph->sources, node_name);
    if (source == nullptr) {
        return std::unexpected(
            audio::Error{"audio input " + node_name + " is no longer available"});
    }
    // This is checked after the node lookup, so a missing input is reported ahead of a zero
    // duration.
    if (duration <= std::chrono::milliseconds::zero()) {
        return std::unexpected(audio::Error{"the meter needs a positive duration"});
    }
    return std::make_unique<SimulatedMeter>(Clock::now() + duration,
                                            source->muted ? 0.0F : source->volume);
}

}  // namespace simulated
}  // namespace mirn::media::audio_runtime
