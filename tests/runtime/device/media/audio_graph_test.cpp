/*
 * Checks that enumerate() builds the audio graph from the simulated device document, and that
 * GraphControl changes it. Tests that touch the graph open a ScopedDeviceState first, which gives
 * them the seeded session. graph() enumerates afresh on every call, so a change made through
 * GraphControl, or written straight into the document with edit_audio, shows up in the next read.
 * Refused calls are checked by their exact messages. The topology signature is checked to move
 * with structure but not with levels or defaults.
 */
#include "media/audio_graph.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "edit_audio.hpp"
#include "media/audio_control.hpp"
#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"

namespace {

using media_testing::edit_audio;
using mirn::media::audio::AudioGraph;
using mirn::media::audio::GraphControl;
using mirn::sim_device::Json;

// A failed enumeration is a non-fatal failure carrying its message; the empty AudioGraph returned
// then lets the test go on and report the expectations it breaks.
AudioGraph graph() {
    auto g = mirn::media::audio::enumerate();
    EXPECT_TRUE(g) << (g ? "" : g.error().message);
    return g ? *g : AudioGraph{};
}

TEST(AudioGraph, TheSeededSessionHasOutputsInputsStreamsAndCards) {
    mirn::sim_device::ScopedDeviceState device;
    const AudioGraph g = graph();

    EXPECT_EQ(g.sinks.size(), 3U);
    EXPECT_EQ(g.sources.size(), 2U);
    EXPECT_EQ(g.playback_streams.size(), 2U);
    EXPECT_EQ(g.recording_streams.size(), 1U);
    EXPECT_EQ(g.devices.size(), 2U);
    ASSERT_NE(g.default_sink(), nullptr);
    EXPECT_EQ(g.default_sink()->id, 48U);
    ASSERT_NE(g.default_source(), nullptr);
    EXPECT_EQ(g.default_source()->id, 50U);
    ASSERT_NE(g.sink_by_id(63), nullptr);
    EXPECT_EQ(g.sink_by_id(63)->codec, "LDAC");
    EXPECT_EQ(g.sink_by_id(50), nullptr);  // a source id is not a sink
}

TEST(AudioGraph, StreamLabelJoinsNameAndDescription) {
    struct Case {
        std::optional<std::string> description;
        std::string label;
    };
    // An empty description gives the bare name just as a missing one does, so the separator
    // appears only when there is text after it.
    const Case cases[] = {
        {"Lo-fi Beats", "Rhythmbox · Lo-fi Beats"}, {"", "Rhythmbox"}, {std::nullopt, "Rhythmbox"}};
    for (const Case& c : cases) {
        mirn::media::audio::AudioStream stream;
        stream.name = "Rhythmbox";
        stream.description = c.description;
        EXPECT_EQ(stream.label(), c.label);
    }
}

TEST(AudioGraph, ControlChangesTheGraphAndTheDocument) {
    mirn::sim_device::ScopedDeviceState device;
    const GraphControl control;

    ASSERT_TRUE(control.set_default_sink(63));
    ASSERT_TRUE(control.set_default_source(52));
    ASSERT_TRUE(control.route_stream(101, 1071));  // HDMI's route target
    ASSERT_TRUE(control.unroute_stream(102));
    ASSERT_TRUE(control.set_node_volume(120, 0.25F));
    ASSERT_TRUE(control.set_node_mute(48, true));
    ASSERT_TRUE(control.set_device_profile(41, 2));

    const AudioGraph g = graph();
    EXPECT_EQ(g.default_sink()->id, 63U);
    EXPECT_EQ(g.default_source()->id, 52U);
    // The route was asked for by route target 1071, but the stream reports the node id 71 it now
    // goes to.
    EXPECT_EQ(g.playback_streams[0].target_device, 71U);
    EXPECT_EQ(g.playback_streams[1].target_device, std::nullopt);
    // Node 120 is the recording stream, so set_node_volume reaches streams as well as sinks.
    EXPECT_EQ(g.recording_streams[0].volume, 0.25F);
    EXPECT_TRUE(g.sink_by_id(48)->muted);
    EXPECT_EQ(g.device_by_id(41)->active_profile, 2U);

    Json saved;
    // The new default also lands in the document's audio object, not only in the enumerated graph.
    ASSERT_TRUE(mirn::sim_device::read([&](const Json& doc) { saved = doc.at("audio"); }));
    EXPECT_EQ(saved.at("default_sink"), 63);
}

TEST(AudioGraph, ControlRefusesWhatTheGraphDoesNotHold) {
    mirn::sim_device::ScopedDeviceState device;
    const GraphControl control;
    struct Case {
        const char* name;
        std::function<std::expected<void, mirn::media::audio::Error>()> call;
        std::string message;
    };
    // Ids 50 and 48 exist, but as a source and a sink, so each fails when asked for as the other
    // kind. Profile 3 of card 40 exists but is unavailable and is named by its description, while
    // a missing index is named by number along with the card's name.
    const Case cases[] = {
        {"unknown sink", [&] { return control.set_default_sink(999); },
         "audio output 999 is no longer available"},
        {"source as sink", [&] { return control.set_default_sink(50); },
         "audio output 50 is no longer available"},
        {"unknown source", [&] { return control.set_default_source(48); },
         "audio input 48 is no longer available"},
        {"playback to an input", [&] { return control.route_stream(101, 1050); },
         "audio route target 1050 is no longer available"},
        {"unknown stream", [&] { return control.unroute_stream(7); },
         "audio stream 7 is no longer available"},
        {"volume above one", [&] { return control.set_node_volume(101, 1.5F); },
         "audio volume must be between 0 and 1"},
        {"unknown node mute", [&] { return control.set_node_mute(7, true); },
         "audio node 7 is no longer available"},
        {"profile not available", [&] { return control.set_device_profile(40, 3); },
         "audio profile \"Digital Stereo (HDMI) Output + Analog Stereo Input\" is not available"},
        {"profile index missing", [&] { return control.set_device_profile(41, 9); },
         "audio profile 9 does not exist on WH-1000XM4"},
        {"unknown card", [&] { return control.set_device_profile(99, 0); },
         "audio hardware 99 is no longer available"},
    };
    // Every case must fail with its exact message; c.name tells which case broke.
    for (const Case& c : cases) {
        auto result = c.call();
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().message, c.message) << c.name;
    }
}

TEST(AudioGraph, TopologySignatureFollowsStructureNotLevels) {
    mirn::sim_device::ScopedDeviceState device;
    const auto original = graph().topology_signature();

    // A volume and a new default are levels, not structure, so the signature stays equal.
    ASSERT_TRUE(GraphControl{}.set_node_volume(48, 0.9F));
    ASSERT_TRUE(GraphControl{}.set_default_sink(71));
    EXPECT_EQ(graph().topology_signature(), original);

    // edit_audio writes the document directly, and dropping the first stream changes the
    // structure.
    edit_audio([](Json& audio) { audio.at("streams").erase(0); });
    const auto without_stream = graph().topology_signature();
    EXPECT_NE(without_stream, original);

    // Making an unavailable profile available counts as a structural change too.
    edit_audio([](Json& audio) { audio.at("devices")[0].at("profiles")[3]["available"] = true; });
    EXPECT_NE(graph().topology_signature(), without_stream);
}

}  // namespace
