// The audio graph, its changes and the session tools against a real PipeWire with WirePlumber,
// started by the test in a folder of its own.
#include "media/pipewire.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "media/audio_control.hpp"
#include "media/audio_graph.hpp"
#include "media/audio_runtime.hpp"
#include "media/audio_signal.hpp"
#include "shared/pipewire_session.hpp"

namespace {

using mirn::media::audio::AudioGraph;
using mirn::media::audio::AudioNode;
using mirn::media::audio::GraphControl;
using mirn::media::audio_runtime::AudioRuntimeControl;
using mirn::testing::PipeWireSession;
using namespace std::chrono_literals;

const AudioNode* named(const std::vector<AudioNode>& nodes, const std::string& name) {
    for (const AudioNode& node : nodes) {
        if (node.display_name == name) return &node;
    }
    return nullptr;
}

class OnPipeWire : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(pipewire_.ready()) << pipewire_.error(); }

    static AudioGraph graph() {
        auto g = mirn::media::audio::enumerate();
        EXPECT_TRUE(g) << (g ? "" : g.error().message);
        return g ? *g : AudioGraph{};
    }
    static std::uint32_t sink_id(const std::string& name) {
        const AudioGraph g = graph();
        const AudioNode* node = named(g.sinks, name);
        return node != nullptr ? node->id : 0;
    }
    // A tone of `seconds` in the session's folder, for a player the test starts.
    std::string tone_file(int seconds) {
        const auto path = pipewire_.folder() / "tone.wav";
        std::ofstream(path, std::ios::binary)
            << mirn::media::audio_signal::channel_tone_wav(true, std::chrono::seconds(seconds));
        return path.string();
    }
    template <class F>
    static bool becomes(F&& holds, std::chrono::milliseconds limit = 10s) {
        return PipeWireSession::wait_for(std::forward<F>(holds), limit);
    }

    PipeWireSession pipewire_;
};

TEST_F(OnPipeWire, TheGraphHoldsTheSessionsDevicesAndItsDefaults) {
    const AudioGraph g = graph();
    ASSERT_EQ(g.sinks.size(), 3U);
    const AudioNode* speakers = named(g.sinks, PipeWireSession::kSpeakers);
    const AudioNode* headphones = named(g.sinks, PipeWireSession::kHeadphones);
    ASSERT_NE(speakers, nullptr);
    ASSERT_NE(headphones, nullptr);
    ASSERT_NE(named(g.sinks, PipeWireSession::kMicrophoneFeed), nullptr);
    ASSERT_EQ(g.sources.size(), 1U);
    EXPECT_EQ(g.sources[0].display_name, PipeWireSession::kMicrophone);
    EXPECT_EQ(g.sources[0].node_name, "test-microphone");
    EXPECT_EQ(g.sources[0].channels, 1U);
    EXPECT_EQ(speakers->node_name, "test-speakers");
    EXPECT_EQ(speakers->channels, 2U);
    EXPECT_FLOAT_EQ(speakers->volume, 1.0F);
    EXPECT_FALSE(speakers->muted);
    ASSERT_NE(g.default_sink(), nullptr);
    EXPECT_EQ(g.default_sink()->id, speakers->id);
    ASSERT_NE(g.default_source(), nullptr);
    EXPECT_EQ(g.default_source()->id, g.sources[0].id);
    // The ids are the server's: wpctl names the same objects by them.
    EXPECT_NE(pipewire_.wpctl({"get-volume", std::to_string(headphones->id)}).find("Volume"),
              std::string::npos);
    EXPECT_TRUE(g.playback_streams.empty());
    EXPECT_TRUE(g.recording_streams.empty());
    EXPECT_TRUE(g.devices.empty());
}

TEST_F(OnPipeWire, LevelsMutesAndDefaultsReachTheServer) {
    const std::uint32_t headphones = sink_id(PipeWireSession::kHeadphones);
    ASSERT_NE(headphones, 0U);
    const std::string id = std::to_string(headphones);
    const GraphControl control;

    ASSERT_TRUE(control.set_node_volume(headphones, 0.4F));
    EXPECT_EQ(pipewire_.wpctl({"get-volume", id}), "Volume: 0.40\n");
    ASSERT_TRUE(control.set_node_mute(headphones, true));
    EXPECT_EQ(pipewire_.wpctl({"get-volume", id}), "Volume: 0.40 [MUTED]\n");
    const AudioNode* read = nullptr;
    const AudioGraph g = graph();
    read = g.sink_by_id(headphones);
    ASSERT_NE(read, nullptr);
    EXPECT_NEAR(read->volume, 0.4F, 0.005F);
    EXPECT_TRUE(read->muted);

    auto refused = control.set_node_volume(headphones, 1.5F);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "audio volume must be between 0 and 1");

    ASSERT_TRUE(control.set_default_sink(headphones));
    EXPECT_TRUE(becomes([&] {
        const AudioGraph now = graph();
        return now.default_sink() != nullptr && now.default_sink()->id == headphones;
    }));
    auto gone = control.set_default_sink(4000);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message, "audio output 4000 is no longer available");
    const std::uint32_t microphone = graph().sources.at(0).id;
    auto not_a_source = control.set_default_source(headphones);
    ASSERT_FALSE(not_a_source);
    EXPECT_TRUE(control.set_default_source(microphone));

    // The session has no sound card: a profile change names what is missing.
    auto no_card = control.set_device_profile(4000, 1);
    ASSERT_FALSE(no_card);
    EXPECT_EQ(no_card.error().message, "audio hardware 4000 is no longer available");
}

TEST_F(OnPipeWire, AnApplicationsStreamIsListedAndRoutedThroughTheSessionManager) {
    ASSERT_TRUE(pipewire_.start_client("pw-cat", {"--playback", tone_file(30)}));
    std::uint32_t stream = 0;
    ASSERT_TRUE(becomes([&] {
        const AudioGraph g = graph();
        if (g.playback_streams.empty()) return false;
        stream = g.playback_streams[0].id;
        return true;
    }));
    const AudioGraph g = graph();
    ASSERT_EQ(g.playback_streams.size(), 1U);
    EXPECT_EQ(g.playback_streams[0].name, "pw-cat");
    EXPECT_TRUE(g.playback_streams[0].playback);
    const AudioNode* headphones = named(g.sinks, PipeWireSession::kHeadphones);
    ASSERT_NE(headphones, nullptr);

    const GraphControl control;
    ASSERT_TRUE(control.route_stream(stream, headphones->route_target));
    EXPECT_TRUE(becomes([&] {
        const AudioGraph now = graph();
        return !now.playback_streams.empty() &&
               now.playback_streams[0].target_device == headphones->id;
    }));
    // The session manager follows the route: the stream now plays into the headphones.
    EXPECT_TRUE(becomes([&] {
        const std::string links = pipewire_.tool("pw-link", {"-l"});
        return links.find("test-headphones:playback_FL\n  |<- pw-cat") != std::string::npos;
    })) << pipewire_.tool("pw-link", {"-l"});

    ASSERT_TRUE(control.unroute_stream(stream));
    EXPECT_TRUE(becomes([&] {
        const AudioGraph now = graph();
        return !now.playback_streams.empty() && !now.playback_streams[0].target_device;
    }));

    // A playback stream never goes to an input.
    auto refused = control.route_stream(stream, graph().sources.at(0).route_target);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("is no longer available"), std::string::npos);

    ASSERT_TRUE(control.set_node_volume(stream, 0.5F));
    EXPECT_TRUE(becomes([&] {
        const AudioGraph now = graph();
        return !now.playback_streams.empty() && now.playback_streams[0].volume &&
               std::abs(*now.playback_streams[0].volume - 0.5F) < 0.01F;
    }));
}

// Clients come and go on a desktop all the time (a volume applet, a player's probe, another
// reader of the graph): one that goes while the graph is described is told after it, and a
// route or a level of an application's stream still reaches the server every time.
TEST_F(OnPipeWire, AStreamIsRoutedAndItsLevelSetWhileOtherClientsComeAndGo) {
    ASSERT_TRUE(pipewire_.start_client("pw-cat", {"--playback", tone_file(60)}));
    std::uint32_t stream = 0;
    ASSERT_TRUE(becomes([&] {
        const AudioGraph g = graph();
        if (g.playback_streams.empty()) return false;
        stream = g.playback_streams[0].id;
        return true;
    }));
    const AudioGraph before = graph();
    const AudioNode* headphones = named(before.sinks, PipeWireSession::kHeadphones);
    const AudioNode* speakers = named(before.sinks, PipeWireSession::kSpeakers);
    ASSERT_NE(headphones, nullptr);
    ASSERT_NE(speakers, nullptr);

    // Two readers of the graph, each a client that connects and goes again and again, until
    // the test ends (however it ends).
    std::vector<std::jthread> others;
    for (int i = 0; i < 2; ++i) {
        others.emplace_back([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) (void)pipewire_.tool("pw-dump", {});
        });
    }
    const GraphControl control;
    for (int round = 0; round < 6; ++round) {
        const AudioNode& target = round % 2 == 0 ? *headphones : *speakers;
        const auto routed = control.route_stream(stream, target.route_target);
        ASSERT_TRUE(routed) << "round " << round << ": " << routed.error().message;
        const float level = round % 2 == 0 ? 0.5F : 0.7F;
        const auto set = control.set_node_volume(stream, level);
        ASSERT_TRUE(set) << "round " << round << ": " << set.error().message;
        EXPECT_EQ(pipewire_.wpctl({"get-volume", std::to_string(stream)}),
                  round % 2 == 0 ? "Volume: 0.50\n" : "Volume: 0.70\n");
    }
    others.clear();
    // The server holds the last route asked for, as its own tool reads it.
    EXPECT_TRUE(becomes([&] {
        const std::string routes = pipewire_.tool("pw-metadata", {std::to_string(stream)});
        return routes.find("'target.object' value:'" + std::to_string(speakers->route_target) +
                           "'") != std::string::npos;
    })) << pipewire_.tool("pw-metadata", {std::to_string(stream)});
}

TEST_F(OnPipeWire, TheSpeakerTestPlaysItsToneAndIsNoApplication) {
    const AudioRuntimeControl runtime;
    const auto caps = runtime.capabilities();
    EXPECT_TRUE(caps.channel_test);
    EXPECT_TRUE(caps.microphone_meter);
    // Balance and mono are preferences of the page, not something PipeWire is asked to do.
    EXPECT_FALSE(caps.balance);
    EXPECT_FALSE(caps.mono);

    ASSERT_TRUE(pipewire_.watch_links());
    auto test = runtime.start_channel_test("test-speakers", false);
    ASSERT_TRUE(test) << test.error().message;
    EXPECT_TRUE((*test)->is_running());
    // Its stream is there, linked to the chosen output, and the graph leaves it out.
    EXPECT_TRUE(becomes([&] {
        return pipewire_.links_seen().find("+ pw-cat:output_FR -> test-speakers:playback_FR") !=
               std::string::npos;
    })) << pipewire_.links_seen();
    EXPECT_TRUE(graph().playback_streams.empty());
    EXPECT_TRUE(becomes([&] { return !(*test)->is_running(); }, 10s));
}

TEST_F(OnPipeWire, TheMeterHearsWhatTheMicrophoneHears) {
    const AudioRuntimeControl runtime;
    auto quiet = runtime.start_microphone_meter("test-microphone", 1500ms);
    ASSERT_TRUE(quiet) << quiet.error().message;
    float loudest = 0.0F;
    while ((*quiet)->is_running()) {
        loudest = std::max(loudest, (*quiet)->level());
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(loudest, 0.05F);

    ASSERT_TRUE(pipewire_.start_client(
        "pw-cat", {"--playback", "--target", PipeWireSession::kMicrophoneFeedNode, tone_file(30)}));
    auto meter = runtime.start_microphone_meter("test-microphone", 4s);
    ASSERT_TRUE(meter) << meter.error().message;
    EXPECT_TRUE(becomes([&] { return (*meter)->level() > 0.4F; }, 4s));
    EXPECT_TRUE(graph().recording_streams.empty());
    EXPECT_TRUE(becomes([&] { return !(*meter)->is_running(); }, 6s));
    EXPECT_FLOAT_EQ((*meter)->level(), 0.0F);
    // Nothing was kept: the session's folder holds only what the test itself put there.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pipewire_.folder())) {
        EXPECT_NE(entry.path().extension(), ".raw") << entry.path();
    }
}

// No server: every call says so, and nothing is invented.
TEST(WithoutPipeWire, EveryCallSaysPipeWireIsNotRunning) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("mirn-no-pipewire-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::unsetenv("PIPEWIRE_RUNTIME_DIR");
    ::unsetenv("PIPEWIRE_REMOTE");
    const std::string expected(mirn::media::pipewire::kNotRunning);

    // No socket, then a socket file nobody listens on (a server that crashed).
    for (bool stale : {false, true}) {
        if (stale) std::ofstream(folder / "pipewire-0") << "";
        auto graph = mirn::media::audio::enumerate();
        ASSERT_FALSE(graph);
        EXPECT_EQ(graph.error().message, expected);
        auto set = GraphControl{}.set_default_sink(30);
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error().message, expected);
        auto volume = GraphControl{}.set_node_volume(30, 0.5F);
        ASSERT_FALSE(volume);
        EXPECT_EQ(volume.error().message, expected);
        const AudioRuntimeControl runtime;
        const auto caps = runtime.capabilities();
        EXPECT_FALSE(caps.channel_test || caps.microphone_meter || caps.balance || caps.mono);
        auto test = runtime.start_channel_test("test-speakers", true);
        ASSERT_FALSE(test);
        EXPECT_EQ(test.error().message, expected);
        auto meter = runtime.start_microphone_meter("test-microphone", 1s);
        ASSERT_FALSE(meter);
        EXPECT_EQ(meter.error().message, expected);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
