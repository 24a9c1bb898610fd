// The Sound page: which cards and rows the graph calls for, the labels of the tests, and what
// a person presses, through the accessibility ids.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <semaphore>

#include "sound_test_support.hpp"

namespace settings::testing {
namespace {

namespace au = actions::audio;
using mirn::ui::host::OutcomeState;

bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::ranges::find(texts, text) != texts.end();
}

// The graph's reader, which holds each of the next `armed` readings, once read, until the test
// lets it go: a reading that is slow to reach the page.
class HeldEnumerator final : public mirn::media::audio::AudioEnumerator {
  public:
    // Shared with the page's reading thread, which may outlive a failed test's checks.
    struct Gate {
        std::atomic<int> armed = 0;
        std::counting_semaphore<> read{0};
        std::counting_semaphore<> let_go{0};
    };

    std::expected<mirn::media::audio::AudioGraph, mirn::media::audio::Error> enumerate()
        const override {
        auto graph = AudioEnumerator::enumerate();
        int armed = gate->armed.load();
        while (armed > 0 && !gate->armed.compare_exchange_weak(armed, armed - 1)) {
        }
        if (armed > 0) {
            gate->read.release();
            gate->let_go.acquire();
        }
        return graph;
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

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

// A route chosen on the page reaches the device. A device chosen by name shows in the list, which
// answers the choice; the default device shows "Default" as before once the device is read, and
// the choice is answered in words, or it would look ignored.
TEST(SoundPage, AStreamsRouteChosenOnThePageReachesTheDeviceAndIsAnswered) {
    struct Case {
        const char* device;
        int target;
        bool in_words;
    };
    for (const Case& c : {Case{"WH-1000XM4", 63, false},
                          Case{"Built-in Audio Analog Stereo", 48, true}}) {
        SoundHarness harness;
        harness.start();
        auto chosen = harness.fixture.activate("audio.stream.101.sink.dd", "set-value", c.device);
        ASSERT_EQ(chosen.state, OutcomeState::Pending) << chosen.message.value_or("");
        harness.fixture.settle();
        EXPECT_EQ(harness.fixture.poll(chosen).output,
                  mirn::json::Value(std::string("Audio stream route changed.")));
        EXPECT_EQ(harness.audio()["streams"][0]["target"], c.target) << c.device;
        EXPECT_EQ(harness.shows("Audio stream route changed."), c.in_words) << c.device;
    }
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

// A reading of the graph that reached the page only after the device had moved on is no word on
// the device as it is: a card added meanwhile, which the next page shows, is chosen there and
// not refused as gone.
TEST(SoundPage, AReadingThatArrivedAfterTheDeviceMovedOnRefusesNothingTheNextPageShows) {
    using namespace std::chrono_literals;
    SoundHarness harness({1280, 800}, /*scrolled=*/true);
    auto held = std::make_shared<HeldEnumerator>();
    harness.adjust = [held](panes::sound::AudioBackend& backend) { backend.enumerator = held; };
    harness.start();
    // Let go before the page, whose reading thread it would else keep waiting.
    struct LetGo {
        std::shared_ptr<HeldEnumerator::Gate> gate;
        ~LetGo() {
            gate->armed = 0;
            gate->let_go.release(4);
        }
    } let_go{held->gate};

    held->gate->armed = 2;
    change_audio([](nlohmann::ordered_json& a) { a["sinks"][0]["volume"] = 0.37; });
    ASSERT_TRUE(held->gate->read.try_acquire_for(10s)) << "the page reads the changed graph";
    change_audio([](nlohmann::ordered_json& a) {
        a["devices"].push_back({{"id", 9300},
                                {"name", "Card 9300"},
                                {"active_profile", 1},
                                {"profiles",
                                 {{{"index", 1}, {"label", "Stereo"}, {"available", true}},
                                  {{"index", 2}, {"label", "Surround"}, {"available", true}}}}});
    });
    // The reading from before the card came reaches the page; the next one is still read.
    held->gate->let_go.release();
    ASSERT_TRUE(held->gate->read.try_acquire_for(10s));
    ASSERT_TRUE(harness.turn_until([&] {
        return std::fabs(harness.state().graph.sinks[0].volume - 0.37F) < 1e-4F;
    }));

    // The page is left before that reading reaches it; the next one reads the card.
    harness.adjust = nullptr;
    held->gate->let_go.release();
    harness.fixture.rebuild_pane();
    harness.fixture.settle();
    ASSERT_NE(harness.state().graph.device_by_id(9300), nullptr);

    auto chosen = harness.fixture.activate("audio.profile.9300", "set-value", "Surround");
    EXPECT_NE(chosen.state, OutcomeState::Failed) << chosen.message.value_or("");
    harness.fixture.settle();
    EXPECT_EQ(harness.audio()["devices"].back()["active_profile"], 2);
}

// As many streams and sound cards as the reading keeps: only those near the window are built,
// every one is reached by the keyboard and by its controls' ids, and only a list the reading
// cut at its limit says that more may exist, without counting what it did not read.
TEST(SoundPage, EveryStreamAndCardTheReadingKeptIsReachedWhileOnlyThoseInViewAreBuilt) {
    struct Case {
        int items;
        bool cut;
    };
    for (const Case c : {Case{256, true}, Case{80, false}}) {
        SCOPED_TRACE(c.items);
        SoundHarness harness({1280, 800}, /*scrolled=*/true);
        change_audio([&](nlohmann::ordered_json& a) {
            a["streams"] = nlohmann::ordered_json::array();
            a["devices"] = nlohmann::ordered_json::array();
            for (int i = 0; i < c.items; ++i) {
                for (const bool playback : {true, false}) {
                    const int id = (playback ? 1000 : 5000) + i;
                    a["streams"].push_back({{"id", id},
                                            {"name", "Stream " + std::to_string(id)},
                                            {"description", nullptr},
                                            {"target", nullptr},
                                            {"volume", 0.5},
                                            {"playback", playback},
                                            {"muted", false}});
                }
                a["devices"].push_back(
                    {{"id", 9000 + i},
                     {"name", "Card " + std::to_string(i)},
                     {"active_profile", 1},
                     {"profiles",
                      {{{"index", 1}, {"label", "Stereo"}, {"available", true}},
                       {{"index", 2}, {"label", "Surround"}, {"available", true}}}}});
            }
        });
        harness.start();
        auto& fixture = harness.fixture;
        EXPECT_LT(built_with_prefix(fixture, "audio.stream."), std::size_t{60});
        EXPECT_LT(built_with_prefix(fixture, "audio.profile."), std::size_t{30});
        for (const char* cut : {"Only the first 256 playing streams are listed here; there may be "
                                "more.",
                                "Only the first 256 recording streams are listed here; there may "
                                "be more.",
                                "Only the first 256 sound cards are listed here; there may be "
                                "more."}) {
            EXPECT_EQ(harness.shows(cut), c.cut) << cut;
        }
        EXPECT_FALSE(shows_text_beginning(fixture.driver().root(), "At least"));

        // Tab goes through every playing stream's controls in turn, to the last.
        const std::vector<std::string> passed =
            tab_from(fixture, "audio.stream.1000.sink.dd", 3 * c.items + 3, /*together=*/false);
        for (int i = 0; i < c.items; ++i) {
            const std::string mute = "audio.stream." + std::to_string(1000 + i) + ".muted.tg";
            EXPECT_NE(std::ranges::find(passed, mute), passed.end()) << mute;
        }

        // The last card's and the last recording stream's controls are reached by their ids.
        const std::string last = std::to_string(c.items - 1);
        auto chosen = fixture.activate("audio.profile." + std::to_string(9000 + c.items - 1),
                                       "set-value", "Surround");
        EXPECT_NE(chosen.state, OutcomeState::Failed) << chosen.message.value_or("");
        fixture.settle();
        auto muted = fixture.activate(
            "audio.stream." + std::to_string(5000 + c.items - 1) + ".muted.tg", "click");
        EXPECT_NE(muted.state, OutcomeState::Failed) << muted.message.value_or("");
        fixture.settle();
        const nlohmann::json audio = harness.audio();
        EXPECT_EQ(audio["devices"][c.items - 1]["active_profile"], 2);
        EXPECT_EQ(audio["streams"][2 * c.items - 1]["muted"], true);
    }
}

// The simulated device keeps of its graph what PipeWire's reading keeps, so that the page's word
// on a list that may have been cut is true of it: over the limit only the first streams are
// listed and the page says more may exist; under it all are, and it says nothing of more.
TEST(SoundPage, TheSimulatedGraphIsReadAsFarAsTheServersIsAndThePageSaysSo) {
    struct Case {
        int streams;
        int listed;
    };
    for (const Case c : {Case{300, 256}, Case{200, 200}}) {
        SCOPED_TRACE(c.streams);
        SoundHarness harness({1280, 800}, /*scrolled=*/true);
        change_audio([&](nlohmann::ordered_json& a) {
            a["streams"] = nlohmann::ordered_json::array();
            for (int i = 0; i < c.streams; ++i) {
                a["streams"].push_back({{"id", 1000 + i},
                                        {"name", "Stream " + std::to_string(i)},
                                        {"description", nullptr},
                                        {"target", nullptr},
                                        {"volume", 0.5},
                                        {"playback", true},
                                        {"muted", false}});
            }
        });
        harness.start();
        EXPECT_EQ(harness.shows("Only the first 256 playing streams are listed here; there may be "
                                "more."),
                  c.listed < c.streams);
        for (const int i : {c.listed - 1, c.listed}) {
            const std::string mute = "audio.stream." + std::to_string(1000 + i) + ".muted.tg";
            const auto pressed = harness.fixture.activate(mute, "click");
            harness.fixture.settle();
            EXPECT_EQ(pressed.state != OutcomeState::Failed, i < c.listed)
                << mute << ": " << pressed.message.value_or("");
        }
    }
}

}  // namespace
}  // namespace settings::testing
