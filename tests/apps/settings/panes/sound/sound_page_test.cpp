// The Sound page: which cards and rows the graph calls for, the labels of the tests, and what
// a person presses, through the accessibility ids.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sound_test_support.hpp"

namespace settings::testing {
namespace {

namespace au = actions::audio;
using mirn::ui::host::OutcomeState;

bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::ranges::find(texts, text) != texts.end();
}

TEST(SoundPage, TheGraphDecidesTheRowsAndCards) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::ordered_json&)> change;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const std::vector<Case> cases = {
        {"the seeded device", [](nlohmann::ordered_json&) {},
         {"Output device", "Balance", "Mono audio", "Test speakers…", "Input device",
          "Test microphone", "Microphone test records no audio", "Device capabilities",
          "Built-in Audio", "WH-1000XM4 codec", "Applications", "Recording",
          "Firefox", "Rhythmbox"},
         {"Hide speaker test", "Left", "No applications are playing audio."}},
        {"one sink", [](nlohmann::ordered_json& a) { a["sinks"] = {a["sinks"][0]}; },
         {"Volume"}, {"Output device", "WH-1000XM4 codec"}},
        {"a mono default sink", [](nlohmann::ordered_json& a) { a["sinks"][0]["channels"] = 1; },
         {"Volume", "Mute"}, {"Balance", "Mono audio", "Test speakers…"}},
        {"cards with one profile each and no codec",
         [](nlohmann::ordered_json& a) {
             for (auto& card : a["devices"]) {
                 for (auto& profile : card["profiles"]) profile["available"] = false;
                 card["profiles"][0]["available"] = true;
             }
             for (auto& sink : a["sinks"]) sink["codec"] = nullptr;
         },
         {"Output"}, {"Device capabilities"}},
        {"no streams", [](nlohmann::ordered_json& a) { a["streams"] = nlohmann::ordered_json::array(); },
         {"No applications are playing audio.", "No applications are recording."}, {"Firefox"}},
        {"no input", [](nlohmann::ordered_json& a) { a["sources"] = nlohmann::ordered_json::array(); },
         {"Input level"}, {"Test microphone", "Input device"}},
    };
    for (const Case& c : cases) {
        SoundHarness harness;
        change_audio(c.change);
        harness.start();
        const auto texts = harness.texts();
        for (const auto& text : c.shown) EXPECT_TRUE(contains(texts, text)) << c.name << ": " << text;
        for (const auto& text : c.hidden) EXPECT_FALSE(contains(texts, text)) << c.name << ": " << text;
    }
}

TEST(SoundPage, AStreamOnTheDefaultDeviceShowsDefault) {
    SoundHarness harness;
    change_audio([](nlohmann::ordered_json& a) { a["streams"][1]["target"] = 48; });
    harness.start();
    EXPECT_EQ(panes::sound::stream_route_label(harness.state().graph,
                                               harness.state().graph.playback_streams[1]),
              "Default");
    EXPECT_EQ(harness.state().stream_routes.at(102), "Default");
    EXPECT_EQ(harness.state().stream_routes.at(101), "Default");
}

TEST(SoundPage, PressingTheSpeakerTestShowsTheChannelButtons) {
    SoundHarness harness;
    harness.start();
    auto pressed = harness.fixture.activate("settings.audio.advanced", "click");
    ASSERT_EQ(pressed.state, OutcomeState::Pending) << pressed.message.value_or("");
    harness.fixture.settle();
    EXPECT_EQ(harness.fixture.poll(pressed).output,
              mirn::json::Value(std::string("Speaker diagnostics shown.")));
    EXPECT_TRUE(harness.shows("Hide speaker test"));
    EXPECT_TRUE(harness.shows("Left"));
    EXPECT_TRUE(harness.shows("Right"));
    harness.fixture.save_frame("sound-page-diagnostics");

    pressed = harness.fixture.activate("settings.audio.mic_test", "click");
    ASSERT_EQ(pressed.state, OutcomeState::Pending) << pressed.message.value_or("");
    for (int i = 0; i < 20; ++i) harness.fixture.turn();
    EXPECT_TRUE(harness.shows("Stop test"));
    EXPECT_TRUE(harness.shows("Input activity: 0%"));
}

TEST(SoundPage, AStreamsRouteChosenOnThePageReachesTheDevice) {
    SoundHarness harness;
    harness.start();
    auto chosen = harness.fixture.activate("audio.stream.101.sink.dd", "set-value", "WH-1000XM4");
    ASSERT_EQ(chosen.state, OutcomeState::Pending) << chosen.message.value_or("");
    harness.fixture.settle();
    EXPECT_EQ(harness.fixture.poll(chosen).output,
              mirn::json::Value(std::string("Audio stream route changed.")));
    EXPECT_EQ(harness.audio()["streams"][0]["target"], 63);
}

TEST(SoundPage, TheWholePageAtATallWindow) {
    SoundHarness window;
    window.start();
    window.fixture.save_frame("sound-page");
    SoundHarness harness({1280, 1900});
    harness.start();
    harness.fixture.save_frame("sound-page-whole");
    EXPECT_TRUE(harness.shows("Applications"));
}

}  // namespace
}  // namespace settings::testing
