// The Sound resource over graphs of every shape, what its handlers send, and the bindings.
#include "panes/sound/sound_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/action_args.hpp"
#include "support/private_home.hpp"

namespace settings::testing {
namespace {

namespace ma = mirn::actions;
using mirn::media::audio::AudioGraph;
using mirn::media::audio::AudioNode;
using mirn::media::audio::AudioStream;
using panes::sound::LabelledId;

AudioNode node(std::uint32_t id, std::string name) {
    AudioNode n;
    n.id = id;
    n.route_target = id + 1000;
    n.node_name = "node." + std::to_string(id);
    n.display_name = std::move(name);
    return n;
}

AudioStream stream(std::uint32_t id, bool playback) {
    AudioStream s;
    s.id = id;
    s.name = "App " + std::to_string(id);
    s.playback = playback;
    return s;
}

AudioGraph small_graph() {
    AudioGraph graph;
    graph.sinks = {node(48, "Speakers"), node(63, "Headset"), node(64, "Headset")};
    graph.sources = {node(50, "Microphone")};
    graph.playback_streams = {stream(101, true)};
    graph.recording_streams = {stream(120, false)};
    graph.devices = {{40, "Card", {{0, "Off", true}, {3, "Duplex", true}}, 3},
                     {41, "Dead card", {{0, "Off", false}}, std::nullopt},
                     {42, "One profile", {{3, "Only", false}, {5, "Stereo", true}}, 5}};
    return graph;
}

std::vector<std::string> action_ids(const ma::Resource& resource) {
    std::vector<std::string> ids;
    for (const auto& action : resource.actions()) ids.push_back(action.id());
    return ids;
}

std::vector<std::string> child_ids(const ma::Resource& resource) {
    std::vector<std::string> ids;
    for (const auto& child : resource.children()) ids.push_back(child.id());
    return ids;
}

const ma::Resource* child(const ma::Resource& resource, std::string_view id) {
    for (const auto& c : resource.children()) {
        if (c.id() == id) return &c;
    }
    return nullptr;
}

// What the action's handler sends for these arguments (JSON object text).
std::string sent(const ma::Resource& resource, std::string_view action, std::string_view args) {
    const ma::ActionSpec* spec = resource.find_action(action);
    if (spec == nullptr) return "<no action>";
    auto parsed = ma::ActionArgs::from_json(args);
    if (!parsed) return "<bad args>";
    auto encoded = (*spec->handler())(*parsed);
    return encoded ? encoded->payload : "<failed>";
}

TEST(SoundCatalogue, ActionsInOrderWithTheirLabelsAndTags) {
    const ma::Resource resource = panes::sound::sound_resource(small_graph());
    EXPECT_EQ(resource.id(), "settings.section:sound");
    EXPECT_EQ(action_ids(resource),
              (std::vector<std::string>{"muted", "volume", "balance", "mono", "input-volume",
                                        "diagnostics", "test-left", "test-right",
                                        "microphone-meter", "output-device", "input-device"}));
    struct Case {
        const char* id;
        const char* label;
        const char* tag;
        const char* description;
    };
    const Case cases[] = {
        {"muted", "Set output mute", "hardware", "On or off on this device"},
        {"volume", "Set output volume", "hardware", "A value from 0 to 1"},
        {"balance", "Set output balance", "session", "A value from 0 to 1"},
        {"mono", "Set mono output", "session", "On or off on this device"},
        {"input-volume", "Set input volume", "hardware", "A value from 0 to 1"},
        {"diagnostics", "Show or hide speaker diagnostics", "diagnostic", ""},
        {"test-left", "Test left speaker", "diagnostic", ""},
        {"test-right", "Test right speaker", "diagnostic", ""},
        {"microphone-meter", "Start or stop microphone meter", "diagnostic", ""},
        {"output-device", "Set output device", "live-device",
         "Choose a value available on this device"},
        {"input-device", "Set input device", "live-device",
         "Choose a value available on this device"},
    };
    for (const Case& c : cases) {
        const ma::ActionSpec* spec = resource.find_action(c.id);
        ASSERT_NE(spec, nullptr) << c.id;
        EXPECT_EQ(spec->label(), c.label);
        ASSERT_TRUE(spec->contract()) << c.id;
        EXPECT_EQ(spec->contract()->tags,
                  (std::vector<std::string>{"device-local", "audio", c.tag}))
            << c.id;
        EXPECT_EQ(spec->description(), c.description) << c.id;
    }
    EXPECT_EQ(resource.find_action("volume")->params().front().schema,
              (ma::ParamSchema{0.0, 1.0}));
}

TEST(SoundCatalogue, ItemsForOutputsInputsCardsWithProfilesAndStreams) {
    const ma::Resource resource = panes::sound::sound_resource(small_graph());
    // The dead card has no available profile and no item; the one-profile card has one.
    EXPECT_EQ(child_ids(resource),
              (std::vector<std::string>{
                  "settings.audio-output:48", "settings.audio-output:63", "settings.audio-output:64",
                  "settings.audio-input:50", "settings.audio-device:40", "settings.audio-device:42",
                  "settings.audio-playback:101", "settings.audio-recording:120"}));
    const ma::Resource* output = child(resource, "settings.audio-output:63");
    EXPECT_EQ(output->kind(), "settings.audio-output");
    EXPECT_EQ(sent(*output, "select", "{}"), R"({"SelectOutput":{"device_id":63}})");
    EXPECT_EQ(output->find_action("select")->label(), "Use as output device");
    const ma::Resource* playback = child(resource, "settings.audio-playback:101");
    EXPECT_EQ(action_ids(*playback), (std::vector<std::string>{"route", "volume", "muted"}));
    EXPECT_EQ(playback->find_action("route")->params().front().choices,
              (std::vector<std::string>{"Default", "Speakers", "Headset", "Headset"}));
    EXPECT_EQ(sent(*child(resource, "settings.audio-device:42"), "profile", R"({"choice":"Stereo"})"),
              R"({"SetDeviceProfile":{"device_id":42,"profile_index":5}})");
}

TEST(SoundCatalogue, HandlersReadTheirArgumentsWithTheirDefaults) {
    const ma::Resource resource = panes::sound::sound_resource(small_graph());
    const ma::Resource& playback = *child(resource, "settings.audio-playback:101");
    struct Case {
        const ma::Resource* resource;
        const char* action;
        const char* args;
        const char* payload;
    };
    const Case cases[] = {
        {&resource, "muted", "{}", R"({"SetOutputMuted":{"muted":false}})"},
        {&resource, "volume", "{}", R"({"SetOutputVolume":{"value":0.0}})"},
        {&resource, "volume", R"({"value":1.5})", R"({"SetOutputVolume":{"value":1.5}})"},
        {&resource, "test-left", "{}", R"({"TestChannel":{"left":true}})"},
        {&resource, "test-right", "{}", R"({"TestChannel":{"left":false}})"},
        // Two outputs share a label: the first in graph order.
        {&resource, "output-device", R"({"choice":"Headset"})", R"({"SelectOutput":{"device_id":63}})"},
        {&resource, "output-device", R"({"choice":"Gone"})",
         R"({"SelectOutput":{"device_id":4294967295}})"},
        {&playback, "route", R"({"choice":"Default"})",
         R"({"RouteStream":{"stream_id":101,"playback":true,"device_id":null}})"},
        {&playback, "route", R"({"choice":"Nowhere"})",
         R"({"RouteStream":{"stream_id":101,"playback":true,"device_id":null}})"},
        {&playback, "route", R"({"choice":"Speakers"})",
         R"({"RouteStream":{"stream_id":101,"playback":true,"device_id":48}})"},
        {&playback, "volume", R"({"value":0.25})", R"({"SetStreamVolume":{"stream_id":101,"value":0.25}})"},
        {&playback, "muted", R"({"value":true})", R"({"SetStreamMuted":{"stream_id":101,"muted":true}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sent(*c.resource, c.action, c.args), c.payload) << c.action << " " << c.args;
    }
}

TEST(SoundCatalogue, ADeviceCalledDefaultNeverHidesTheDefaultRoute) {
    AudioGraph graph = small_graph();
    graph.sinks.push_back(node(99, "Default"));
    const ma::Resource resource = panes::sound::sound_resource(graph);
    EXPECT_EQ(sent(*child(resource, "settings.audio-playback:101"), "route", R"({"choice":"Default"})"),
              R"({"RouteStream":{"stream_id":101,"playback":true,"device_id":null}})");
}

TEST(SoundCatalogue, TheLimitsBoundTheResourceWhateverTheGraphHolds) {
    AudioGraph graph;
    for (std::uint32_t i = 0; i < 300; ++i) graph.sinks.push_back(node(i, "Out " + std::to_string(i)));
    for (std::uint32_t i = 0; i < 300; ++i) graph.playback_streams.push_back(stream(1000 + i, true));
    const ma::Resource resource = panes::sound::sound_resource(graph);
    EXPECT_EQ(resource.find_action("output-device")->params().front().choices.size(), 128U);
    EXPECT_EQ(resource.find_action("input-device"), nullptr);
    std::size_t outputs = 0;
    std::size_t streams = 0;
    for (const auto& c : resource.children()) {
        if (c.id().starts_with("settings.audio-output:")) ++outputs;
        if (c.id().starts_with("settings.audio-playback:")) {
            ++streams;
            EXPECT_EQ(c.find_action("route")->params().front().choices.size(), 128U);
        }
    }
    EXPECT_EQ(outputs, 256U);
    EXPECT_EQ(streams, 256U);
}

TEST(SoundCatalogue, AnEmptyGraphOffersTheStaticActionsOnly) {
    const ma::Resource resource = panes::sound::sound_resource(AudioGraph{});
    EXPECT_EQ(resource.find_action("output-device"), nullptr);
    EXPECT_EQ(resource.find_action("input-device"), nullptr);
    EXPECT_TRUE(resource.children().empty());
}

TEST(SoundBindings, NoneWhereTheActionCannotBeFormed) {
    PrivateHome home;  // the whole resource reads the device's graph
    const std::vector<LabelledId> one = {{"Speakers", 48}};
    const std::vector<LabelledId> none;
    std::vector<LabelledId> many;
    for (std::uint32_t i = 0; i < 129; ++i) many.emplace_back("Out", i);

    EXPECT_TRUE(panes::sound::sound_switch_binding("muted"));
    EXPECT_TRUE(panes::sound::sound_switch_binding("mono"));
    EXPECT_FALSE(panes::sound::sound_switch_binding("volume"));
    EXPECT_TRUE(panes::sound::sound_level_binding("input-volume"));
    EXPECT_FALSE(panes::sound::sound_level_binding("muted"));
    EXPECT_TRUE(panes::sound::sound_device_choice_binding("output-device", one));
    EXPECT_FALSE(panes::sound::sound_device_choice_binding("output-device", none));
    EXPECT_FALSE(panes::sound::sound_device_choice_binding("output-device", many));
    EXPECT_FALSE(panes::sound::sound_device_choice_binding("profile", one));
    EXPECT_FALSE(panes::sound::audio_device_profile_binding(40, none));
    EXPECT_TRUE(panes::sound::audio_stream_route_binding(101, true, "App", none));
    EXPECT_FALSE(
        panes::sound::audio_stream_route_binding(101, true, "App", std::span(many).first(128)));
    // The microphone test is published as "microphone-meter".
    EXPECT_TRUE(panes::sound::sound_action_binding("microphone-meter"));
    EXPECT_FALSE(panes::sound::sound_action_binding("microphone"));

    auto profile = panes::sound::audio_device_profile_binding(40, one);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->resource, "settings.audio-device:40");
    auto invocation = profile->to_invocation("Speakers");
    ASSERT_TRUE(invocation);
    auto level = panes::sound::sound_level_binding("volume");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->resource, "settings.section:sound");
    EXPECT_FALSE(level->to_invocation(1.5)) << "outside the level's bounds";
}

}  // namespace
}  // namespace settings::testing
