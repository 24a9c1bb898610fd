// PipeWire's description of its graph as the program reads it, the levels wpctl prints, and
// the sound the speaker test makes: odd and partial descriptions included.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "media/audio_signal.hpp"
#include "media/pipewire.hpp"

namespace {

using mirn::media::audio::AudioGraph;

// A card with three profiles (one unavailable), its Bluetooth sink, a built-in source, a player
// sent to the headset by name, a recorder sent by the older id key, the page's own test stream,
// a stream that asked for the headset itself, a video node and a client.
constexpr const char* kDump = R"([
  {"id": 0, "type": "PipeWire:Interface:Core", "info": {"props": {}}},
  {"id": 40, "type": "PipeWire:Interface:Device", "info": {
     "props": {"media.class": "Audio/Device", "device.description": "Built-in Audio",
               "device.name": "alsa_card.pci"},
     "params": {
       "EnumProfile": [
         {"index": 0, "name": "off", "description": "Off", "available": "yes"},
         {"index": 1, "name": "output:analog-stereo", "description": "Analog Stereo Output",
          "available": "yes"},
         {"index": 2, "name": "output:hdmi", "description": "Digital Stereo (HDMI) Output",
          "available": "no"}],
       "Profile": [{"index": 1, "name": "output:analog-stereo"}]}}},
  {"id": 41, "type": "PipeWire:Interface:Device", "info": {
     "props": {"media.class": "Video/Device", "device.description": "Camera"}}},
  {"id": 50, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Audio/Sink", "node.name": "bluez_output.headset",
               "node.description": "Headset", "api.bluez5.codec": "LDAC",
               "object.serial": 1050, "audio.channels": 2},
     "params": {"Props": [{"volume": 1.0, "mute": true, "channelVolumes": [0.064, 0.064]}]}}},
  {"id": 51, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Audio/Sink", "node.name": "alsa_output.analog", "node.nick": "Speakers",
               "object.serial": "1051"},
     "params": {"Props": [{"channelMap": ["FL", "FR", "LFE"], "channelVolumes": [1.0, 1.0, 1.0]}]}}},
  {"id": 52, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Audio/Source", "node.name": "alsa_input.analog",
               "node.description": "Microphone", "audio.position": "[ MONO ]"}}},
  {"id": 53, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Audio/Source/Virtual", "node.name": "virtual.mic"}}},
  {"id": 60, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Stream/Output/Audio", "application.name": "Music Player",
               "media.name": "Evening Set", "node.name": "player"},
     "params": {"Props": [{"channelVolumes": [0.125, 0.125], "mute": false}]}}},
  {"id": 61, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Stream/Input/Audio", "node.name": "recorder",
               "media.name": "recorder"}}},
  {"id": 62, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Stream/Output/Audio", "application.name": "pw-cat",
               "mirn.settings.test": "true"}}},
  {"id": 63, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Stream/Output/Audio"}}},
  {"id": 64, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Stream/Output/Audio", "node.name": "bell",
               "target.object": "1050"}}},
  {"id": 70, "type": "PipeWire:Interface:Node", "info": {
     "props": {"media.class": "Video/Source", "node.name": "camera"}}},
  {"id": 80, "type": "PipeWire:Interface:Metadata", "props": {"metadata.name": "default"},
   "metadata": [
     {"subject": 0, "key": "default.audio.sink", "type": "Spa:String:JSON",
      "value": {"name": "alsa_output.analog"}},
     {"subject": 0, "key": "default.configured.audio.source", "type": "Spa:String:JSON",
      "value": "{\"name\": \"alsa_input.analog\"}"},
     {"subject": 60, "key": "target.object", "value": "bluez_output.headset"},
     {"subject": 61, "key": "target.node", "value": "53"},
     {"subject": 63, "key": "target.object", "value": "no.such.node"}]},
  {"id": 81, "type": "PipeWire:Interface:Metadata", "props": {"metadata.name": "settings"},
   "metadata": [{"subject": 0, "key": "default.audio.sink", "value": {"name": "bluez_output.headset"}}]},
  {"id": 90, "type": "PipeWire:Interface:Client", "info": {"props": {"application.name": "wpctl"}}}
])";

AudioGraph parsed() {
    auto graph = mirn::media::pipewire::graph_from_dump(kDump);
    EXPECT_TRUE(graph) << (graph ? "" : graph.error().message);
    return graph ? *graph : AudioGraph{};
}

TEST(PipeWireDump, DevicesTakeTheirNamesLevelsAndDefaultsFromTheServer) {
    const AudioGraph g = parsed();
    ASSERT_EQ(g.sinks.size(), 2U);
    const auto& headset = g.sinks[0];
    EXPECT_EQ(headset.id, 50U);
    EXPECT_EQ(headset.route_target, 1050U);
    EXPECT_EQ(headset.node_name, "bluez_output.headset");
    EXPECT_EQ(headset.display_name, "Headset");
    EXPECT_EQ(headset.codec, "LDAC");
    EXPECT_EQ(headset.channels, 2U);
    // Levels are shown as wpctl shows them: the cube root of the linear channel volume.
    EXPECT_NEAR(headset.volume, 0.4F, 1e-4F);
    EXPECT_TRUE(headset.muted);
    EXPECT_FALSE(headset.is_default);  // only the "default" metadata counts

    const auto& speakers = g.sinks[1];
    EXPECT_EQ(speakers.display_name, "Speakers");  // the nick when there is no description
    EXPECT_EQ(speakers.route_target, 1051U);       // a serial written as text
    EXPECT_EQ(speakers.channels, 3U);              // counted from the channel map
    EXPECT_FALSE(speakers.codec);
    EXPECT_TRUE(speakers.is_default);

    ASSERT_EQ(g.sources.size(), 2U);
    EXPECT_EQ(g.sources[0].channels, 1U);  // counted from the position
    EXPECT_TRUE(g.sources[0].is_default);  // the configured default while none is current
    EXPECT_EQ(g.sources[1].display_name, "virtual.mic");
    EXPECT_EQ(g.sources[1].route_target, 53U);  // no serial: the id
    EXPECT_FLOAT_EQ(g.sources[1].volume, 1.0F);
}

// Only a session manager keeps the "default" metadata: without it the server still lists its
// devices, but says nothing of defaults, and the graph says the session manager is missing.
TEST(PipeWireDump, AGraphWithoutTheSessionsDefaultsHasNoSessionManager) {
    EXPECT_TRUE(parsed().session_manager);
    const auto bare = mirn::media::pipewire::graph_from_dump(R"([
      {"id": 29, "type": "PipeWire:Interface:Node", "info": {"props": {
         "media.class": "Audio/Sink", "node.name": "test-speakers",
         "node.description": "Test Speakers"}}},
      {"id": 30, "type": "PipeWire:Interface:Metadata", "props": {"metadata.name": "settings"},
       "metadata": []}
    ])");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->session_manager);
    ASSERT_EQ(bare->sinks.size(), 1U);
    EXPECT_EQ(bare->default_sink(), nullptr);
}

TEST(PipeWireDump, StreamsKeepTheirRoutesAndThePagesOwnTestIsLeftOut) {
    const AudioGraph g = parsed();
    ASSERT_EQ(g.playback_streams.size(), 3U);
    const auto& player = g.playback_streams[0];
    EXPECT_EQ(player.id, 60U);
    EXPECT_EQ(player.label(), "Music Player · Evening Set");
    EXPECT_EQ(player.target_device, 50U);
    ASSERT_TRUE(player.volume);
    EXPECT_NEAR(*player.volume, 0.5F, 1e-4F);
    EXPECT_FALSE(player.muted);
    // A target that is no longer there is no route.
    EXPECT_EQ(g.playback_streams[1].id, 63U);
    EXPECT_FALSE(g.playback_streams[1].target_device);
    EXPECT_EQ(g.playback_streams[1].name, "Stream 63");
    EXPECT_FALSE(g.playback_streams[1].volume);
    // Without a route of the session's, the target the application asked for, here by serial.
    EXPECT_EQ(g.playback_streams[2].name, "bell");
    EXPECT_EQ(g.playback_streams[2].target_device, 50U);

    ASSERT_EQ(g.recording_streams.size(), 1U);
    const auto& recorder = g.recording_streams[0];
    EXPECT_EQ(recorder.name, "recorder");
    EXPECT_FALSE(recorder.description);  // the same text twice is said once
    EXPECT_FALSE(recorder.playback);
    EXPECT_EQ(recorder.target_device, 53U);
}

TEST(PipeWireDump, CardsListTheirProfilesAndTheActiveOne) {
    const AudioGraph g = parsed();
    ASSERT_EQ(g.devices.size(), 1U);
    const auto& card = g.devices[0];
    EXPECT_EQ(card.id, 40U);
    EXPECT_EQ(card.name, "Built-in Audio");
    ASSERT_EQ(card.profiles.size(), 3U);
    EXPECT_EQ(card.profiles[1].label, "Analog Stereo Output");
    EXPECT_TRUE(card.profiles[1].available);
    EXPECT_FALSE(card.profiles[2].available);
    EXPECT_EQ(card.active_profile, 1U);
}

TEST(PipeWireDump, AnythingButAListOfObjectsIsRefusedAndOddObjectsAreSkipped) {
    for (const char* text : {"", "{}", "[1, 2", "null", "\"text\""}) {
        auto graph = mirn::media::pipewire::graph_from_dump(text);
        ASSERT_FALSE(graph) << text;
        EXPECT_EQ(graph.error().message, "PipeWire described its graph in an unknown form");
    }
    auto odd = mirn::media::pipewire::graph_from_dump(R"([
      1, "x", {"id": "a"}, {"type": "PipeWire:Interface:Node"},
      {"id": 5, "type": "PipeWire:Interface:Node", "info": null},
      {"id": 6, "type": "PipeWire:Interface:Node", "info": {"props": {"media.class": "Audio/Sink",
        "object.serial": -4, "audio.channels": "x"}, "params": {"Props": "none"}}},
      {"id": 7, "type": "PipeWire:Interface:Metadata", "props": {"metadata.name": "default"},
       "metadata": [{"subject": 0, "key": "default.audio.sink", "value": 12},
                    {"key": "target.object"}, "x"]}])");
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->sinks.size(), 1U);
    EXPECT_EQ(odd->sinks[0].display_name, "6");
    EXPECT_EQ(odd->sinks[0].route_target, 6U);
    EXPECT_EQ(odd->sinks[0].channels, 2U);
    EXPECT_FALSE(odd->sinks[0].is_default);
}

// One run of the tool describes the graph, then, in arrays of their own, the objects that came
// or went meanwhile (another client that connected for a moment): the graph is the first array
// with the later ones merged into it, as a watch merges them.
TEST(PipeWireDump, ObjectsThatCameOrWentDuringTheRunAreMergedIntoTheGraph) {
    const std::string dump = std::string(kDump) + "\n" + R"([{"id": 60, "info": null}])" + "\n" +
                             R"([{"id": 55, "type": "PipeWire:Interface:Node", "info": {
      "props": {"media.class": "Audio/Sink", "node.name": "usb", "node.description": "USB"}}},
      {"id": 80, "type": "PipeWire:Interface:Metadata", "props": {"metadata.name": "default"},
       "metadata": [{"subject": 0, "key": "default.audio.sink", "value": {"name": "usb"}}]}])";
    const auto graph = mirn::media::pipewire::graph_from_dump(dump);
    ASSERT_TRUE(graph) << graph.error().message;
    ASSERT_EQ(graph->playback_streams.size(), 2U);
    EXPECT_EQ(graph->playback_streams[0].id, 63U);  // the player went
    ASSERT_EQ(graph->sinks.size(), 3U);
    ASSERT_NE(graph->default_sink(), nullptr);
    EXPECT_EQ(graph->default_sink()->node_name, "usb");
    // The routes the first array gave stay: only the default changed in the metadata.
    EXPECT_EQ(graph->recording_streams.at(0).target_device, 53U);

    // A later array cut short, or anything but arrays after the first, is no description.
    for (const std::string& cut : {std::string(kDump) + "[{\"id\": 60,",
                                   std::string(kDump) + "\n[{\"id\": 60, \"info\": null}"}) {
        const auto refused = mirn::media::pipewire::graph_from_dump(cut);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "PipeWire described its graph in an unknown form");
    }
}

// A server describing a thousand objects of each kind, or names of 1 MiB, gives the page each list
// to its first 256 items and each name it shows to 200 characters; the names the graph is matched
// by stay whole.
TEST(PipeWireDump, WhatAHostileServerDescribesIsBounded) {
    const std::string long_name(1024 * 1024, 'N');
    std::string dump = "[";
    const auto object = [&](int id, const std::string& type, const std::string& props,
                            const std::string& extra = {}) {
        dump += R"({"id": )" + std::to_string(id) + R"(, "type": "PipeWire:Interface:)" + type +
                R"(", "info": {"props": {)" + props + "}" + extra + "}},";
    };
    object(1, "Node",
           R"("media.class": "Audio/Sink", "node.name": ")" + long_name +
               R"(", "node.description": ")" + long_name + R"(")");
    object(2, "Device",
           R"("media.class": "Audio/Device", "device.description": ")" + long_name + R"(")",
           R"(, "params": {"EnumProfile": [)" + [] {
               std::string profiles;
               for (int i = 0; i < 1000; ++i) {
                   profiles += (i ? "," : "") + std::string(R"({"index": )") + std::to_string(i) +
                               R"(, "description": "Profile"})";
               }
               return profiles;
           }() + "]}");
    for (int id = 10; id < 3010; ++id) {
        const char* kind = id % 3 == 0   ? "Audio/Sink"
                           : id % 3 == 1 ? "Audio/Source"
                                         : "Stream/Output/Audio";
        object(id, "Node",
               R"("media.class": ")" + std::string(kind) + R"(", "node.name": "n)" +
                   std::to_string(id) + R"(", "application.name": ")" +
                   (id == 11 ? long_name : "Player") + R"(")");
    }
    dump.back() = ']';

    const auto graph = mirn::media::pipewire::graph_from_dump(dump);
    ASSERT_TRUE(graph) << graph.error().message;
    const std::string cut = std::string(199, 'N') + "\u2026";
    EXPECT_EQ(graph->sinks.size(), 256U);
    EXPECT_EQ(graph->sources.size(), 256U);
    EXPECT_EQ(graph->playback_streams.size(), 256U);
    EXPECT_EQ(graph->sinks[0].display_name, cut);
    EXPECT_EQ(graph->sinks[0].node_name, long_name);
    ASSERT_EQ(graph->devices.size(), 1U);
    EXPECT_EQ(graph->devices[0].name, cut);
    EXPECT_EQ(graph->devices[0].profiles.size(), 256U);
    for (const auto& stream : graph->playback_streams) EXPECT_LE(stream.name.size(), cut.size());
}

TEST(WpctlVolume, TheFirstLineGivesTheLevelAndTheMute) {
    struct Case {
        const char* text;
        std::optional<float> volume;
        bool muted;
    };
    const Case cases[] = {
        {"Volume: 0.40\n", 0.4F, false},        {"Volume: 0.40 [MUTED]\n", 0.4F, true},
        {"Volume: 1.30", 1.3F, false},  // above 100 %: the caller decides what it shows
        {"Volume:\n", std::nullopt, false},     {"Volume: loud\n", std::nullopt, false},
        {"no colon here", std::nullopt, false}, {"\nVolume: 0.5", std::nullopt, false},
        {"Volume: nan", std::nullopt, false},
    };
    for (const Case& c : cases) {
        auto reading = mirn::media::pipewire::parse_volume(c.text);
        EXPECT_EQ(reading.has_value(), c.volume.has_value()) << c.text;
        if (!reading || !c.volume) continue;
        EXPECT_FLOAT_EQ(reading->volume, *c.volume) << c.text;
        EXPECT_EQ(reading->muted, c.muted) << c.text;
    }
    EXPECT_EQ(mirn::media::pipewire::level_text(0.5F), "0.5");
    EXPECT_EQ(mirn::media::pipewire::level_text(1.0F), "1");
    EXPECT_EQ(mirn::media::pipewire::level_text(0.0F), "0");
    EXPECT_EQ(mirn::media::pipewire::level_text(0.4F), "0.4");
}

std::vector<std::int16_t> channel(const std::string& wav, int which) {
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44 + static_cast<std::size_t>(which) * 2; at + 1 < wav.size(); at += 4) {
        samples.push_back(static_cast<std::int16_t>(
            static_cast<unsigned char>(wav[at]) | (static_cast<unsigned char>(wav[at + 1]) << 8)));
    }
    return samples;
}

TEST(SpeakerTone, AQuietToneOnTheChosenChannelOnly) {
    using mirn::media::audio_signal::channel_tone_wav;
    using mirn::media::audio_signal::level_of;
    for (bool left : {true, false}) {
        const std::string wav = channel_tone_wav(left, std::chrono::milliseconds(1200));
        ASSERT_EQ(wav.size(), 44U + 48000U * 12U / 10U * 4U);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(wav.substr(36, 4), "data");
        const auto played = channel(wav, left ? 0 : 1);
        const auto silent = channel(wav, left ? 1 : 0);
        EXPECT_GT(level_of(played), 0.5F);
        EXPECT_LT(level_of(played), 0.8F);  // about -23 dBFS: never startling
        EXPECT_FLOAT_EQ(level_of(silent), 0.0F);
        EXPECT_EQ(played.front(), 0);  // faded in: no click
    }
}

TEST(MeterLevel, DecibelsFromSilenceToFullScale) {
    using mirn::media::audio_signal::level_of;
    EXPECT_FLOAT_EQ(level_of({}), 0.0F);
    const std::vector<std::int16_t> silence(800, 0);
    EXPECT_FLOAT_EQ(level_of(silence), 0.0F);
    std::vector<std::int16_t> full(800);
    for (std::size_t i = 0; i < full.size(); ++i) full[i] = i % 2 == 0 ? 32767 : -32768;
    EXPECT_NEAR(level_of(full), 1.0F, 1e-3F);
    // -30 dBFS is half way between the -60 dBFS floor and full scale.
    std::vector<std::int16_t> quiet(800, static_cast<std::int16_t>(std::lround(32768 * 0.0316228)));
    EXPECT_NEAR(level_of(quiet), 0.5F, 0.01F);
    const std::vector<std::int16_t> hiss(800, 8);  // below the floor
    EXPECT_FLOAT_EQ(level_of(hiss), 0.0F);
}

}  // namespace
