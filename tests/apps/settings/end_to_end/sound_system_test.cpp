// The Sound section of the real program on the machine's own PipeWire, without a simulated
// device: PipeWire and WirePlumber are started by the test in a folder of their own.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "media/audio_signal.hpp"
#include "shared/pipewire_session.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using mirn::testing::PipeWireSession;
using nlohmann::json;

constexpr const char* kSoundOnTheSystem = "settings.section:sound";

class SoundOnPipeWire : public ::testing::Test {
  protected:
    void launch(const std::vector<std::string>& environment) {
        std::vector<std::string> env = environment;
        env.emplace_back("MIRN_DEVICE_STATE=");
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20), env)) << app_.error();
        ASSERT_EQ(run(kSoundOnTheSystem, "open")["state"], "completed");
    }

    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        return testing::finished(app_, testing::invoke(app_, resource, action, args));
    }
    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }
    // The value the page's slider with that id shows.
    double slider_value(const std::string& id) {
        const json node = testing::node_with_id(testing::accessibility(app_), id);
        if (!node.is_object() || !node.contains("value") || !node["value"].is_string()) {
            return -1.0;  // not shown, or shown without a value nobody read
        }
        return std::stod(node["value"].get<std::string>());
    }
    // Whether the page's switch with that id is on; none while it is not shown.
    std::optional<bool> switch_on(const std::string& id) {
        const json node = testing::node_with_id(testing::accessibility(app_), id);
        if (!node.is_object() || !node.contains("states")) return std::nullopt;
        return node["states"].value("checked", false);
    }
    template <class F>
    static bool becomes(F&& holds) {
        return PipeWireSession::wait_for(std::forward<F>(holds), std::chrono::seconds(10));
    }

    testing::RunningApp app_;
};

TEST_F(SoundOnPipeWire, ThePageShowsTheSessionsDevicesAndNothingInvented) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    launch(pipewire.client_environment());
    // The default output is the one shown; the section offers every device of the session.
    EXPECT_TRUE(shows(PipeWireSession::kSpeakers));
    const json resource = json::parse(app_.call("Resource", kSoundOnTheSystem));
    EXPECT_EQ(testing::choices_of(resource, "output-device"),
              (std::vector<std::string>{PipeWireSession::kSpeakers, PipeWireSession::kHeadphones,
                                        PipeWireSession::kMicrophoneFeed}));
    EXPECT_EQ(testing::choices_of(resource, "input-device"),
              (std::vector<std::string>{PipeWireSession::kMicrophone}));
    EXPECT_TRUE(shows("Test microphone"));  // the meter's button: the server can record
    EXPECT_TRUE(shows("No applications are playing audio."));
    const std::string tree = testing::accessibility(app_).dump();
    for (const char* invented : {"Built-in Audio Analog Stereo", "WH-1000XM4", "Yeti Stereo",
                                 "HDMI / DisplayPort", "Firefox", "PipeWire is not running"}) {
        EXPECT_EQ(tree.find(invented), std::string::npos) << invented;
    }
    EXPECT_FALSE(std::filesystem::exists(app_.home() / "state" / "device.json"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-sound-pipewire"));
}

// PipeWire lists its devices without a session manager, but nobody chose a default or can read
// a level: the page says why, and shows no level and no mute state nobody read.
TEST_F(SoundOnPipeWire, WithoutTheSessionManagerThePageSaysSoAndShowsNoLevel) {
    PipeWireSession pipewire(PipeWireSession::SessionManager::absent);
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    launch(pipewire.client_environment());
    EXPECT_TRUE(shows("PipeWire's session manager (WirePlumber) is not running on this system: "
                      "no device is the default, and no level could be read."))
        << testing::accessibility(app_).dump();
    const json page = testing::accessibility(app_);
    for (const char* id : {"audio.volume", "audio.input_volume"}) {
        const json slider = testing::node_with_id(page, id);
        ASSERT_FALSE(slider.is_null()) << id << page;
        EXPECT_TRUE(slider["value"].is_null()) << slider;
        EXPECT_EQ(slider["states"]["enabled"], false) << slider;
    }
    const json mute = testing::node_with_id(page, "audio.mute");
    ASSERT_FALSE(mute.is_null()) << page;
    EXPECT_TRUE(mute["states"]["checked"].is_null()) << mute;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-sound-no-session-manager"));
}

TEST_F(SoundOnPipeWire, ChangesReachPipeWireAndTheNewOutputsLevelIsShown) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    launch(pipewire.client_environment());
    ASSERT_TRUE(shows(PipeWireSession::kSpeakers));

    auto done = run(kSoundOnTheSystem, "volume", R"({"value":0.3})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Output volume set to 30%.");
    EXPECT_EQ(pipewire.wpctl({"get-volume", "@DEFAULT_AUDIO_SINK@"}), "Volume: 0.30\n");
    done = run(kSoundOnTheSystem, "muted", R"({"value":true})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(pipewire.wpctl({"get-volume", "@DEFAULT_AUDIO_SINK@"}), "Volume: 0.30 [MUTED]\n");
    EXPECT_TRUE(becomes([&] { return switch_on("audio.mute") == true; }));
    done = run(kSoundOnTheSystem, "input-volume", R"({"value":0.6})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(pipewire.wpctl({"get-volume", "@DEFAULT_AUDIO_SOURCE@"}), "Volume: 0.60\n");

    // The headphones play at their own level; once they are the output, the page shows it.
    const std::string headphones_line = [&] {
        const std::string status = pipewire.wpctl({"status"});
        const auto at = status.find(PipeWireSession::kHeadphones);
        const auto start = status.rfind('\n', at) + 1;
        return status.substr(start, at - start);
    }();
    std::string id;
    for (char c : headphones_line) {
        if (c >= '0' && c <= '9') id.push_back(c);
    }
    ASSERT_FALSE(id.empty());
    (void)pipewire.wpctl({"set-volume", id, "0.7"});
    ASSERT_EQ(pipewire.wpctl({"get-volume", id}), "Volume: 0.70\n");
    done = run(kSoundOnTheSystem, "output-device", std::string(R"({"choice":")") +
                                            PipeWireSession::kHeadphones + "\"}");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_TRUE(becomes([&] {
        return pipewire.wpctl({"get-volume", "@DEFAULT_AUDIO_SINK@"}) == "Volume: 0.70\n";
    }));
    EXPECT_TRUE(becomes([&] { return std::abs(slider_value("audio.volume") - 0.7) < 1e-3; }))
        << slider_value("audio.volume");
    EXPECT_EQ(switch_on("audio.mute"), false);  // the speakers were muted, the headphones are not
}

// What happens on the machine while the page is open shows on it, as other programs and the
// session make it happen: levels set by another program, an application that records for a
// moment, the session manager going and coming back.
TEST_F(SoundOnPipeWire, ThePageFollowsTheSessionWhileItIsOpen) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    launch(pipewire.client_environment());
    ASSERT_TRUE(becomes([&] { return switch_on("audio.mute") == false; }));

    (void)pipewire.wpctl({"set-volume", "@DEFAULT_AUDIO_SINK@", "0.3"});
    (void)pipewire.wpctl({"set-mute", "@DEFAULT_AUDIO_SINK@", "1"});
    EXPECT_TRUE(becomes([&] { return std::abs(slider_value("audio.volume") - 0.3) < 0.01; }))
        << slider_value("audio.volume");
    EXPECT_TRUE(becomes([&] { return switch_on("audio.mute") == true; }));
    (void)pipewire.wpctl({"set-mute", "@DEFAULT_AUDIO_SINK@", "0"});
    EXPECT_TRUE(becomes([&] { return switch_on("audio.mute") == false; }));

    const std::string file = (pipewire.folder() / "recorded.wav").string();
    ASSERT_TRUE(pipewire.start_client("timeout", {"3", "pw-record", file}));
    EXPECT_TRUE(shows("pw-record"));
    EXPECT_TRUE(shows("No applications are recording."));

    pipewire.stop_session_manager();
    EXPECT_TRUE(shows("PipeWire's session manager (WirePlumber) is not running on this system: "
                      "no device is the default, and no level could be read."));
    EXPECT_TRUE(becomes([&] { return slider_value("audio.volume") < 0.0; }))
        << "a level nobody can read is not shown";
    ASSERT_TRUE(pipewire.start_session_manager());
    EXPECT_TRUE(becomes([&] { return slider_value("audio.volume") >= 0.0; }));
    EXPECT_FALSE(shows("PipeWire's session manager (WirePlumber) is not running on this system: "
                       "no device is the default, and no level could be read."));
}

// Opened again, the page shows what it last read at once, before the tools answer: the first
// page the window shows has the levels, never the wait for them.
TEST_F(SoundOnPipeWire, AVisitShowsTheLastReadingAtOnce) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    launch(pipewire.client_environment());
    ASSERT_TRUE(becomes([&] { return slider_value("audio.volume") >= 0.0; }));
    ASSERT_EQ(run("settings.section:about", "open")["state"], "completed");
    ASSERT_EQ(run(kSoundOnTheSystem, "open")["state"], "completed");
    std::string first;
    ASSERT_TRUE(becomes([&] {
        first = testing::accessibility(app_).dump();
        return first.find("\"Output\"") != std::string::npos;
    }));
    EXPECT_EQ(first.find("Reading the audio devices"), std::string::npos) << first;
    EXPECT_NEAR(slider_value("audio.volume"), 1.0, 0.01);
}

// The privacy page lists an application recording from the microphone while it records, and no
// longer once it stopped, without being opened again.
TEST_F(SoundOnPipeWire, ThePrivacyPageListsWhoRecordsWhileItRecords) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    launch(pipewire.client_environment());
    ASSERT_EQ(run("settings.section:permissions", "open")["state"], "completed");
    ASSERT_TRUE(shows("No application is using the camera or microphone now."));
    const std::string file = (pipewire.folder() / "recorded.wav").string();
    ASSERT_TRUE(pipewire.start_client("timeout", {"4", "pw-record", file}));
    EXPECT_TRUE(shows("Using microphone"));
    EXPECT_TRUE(shows("pw-record"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-privacy-recording"));
    EXPECT_TRUE(becomes([&] {
        const std::string tree = testing::accessibility(app_).dump();
        return tree.find("Using microphone") == std::string::npos &&
               tree.find("No application is using the camera or microphone now.") !=
                   std::string::npos;
    }));
}

TEST_F(SoundOnPipeWire, TheMicrophoneTestShowsWhatTheMicrophoneHears) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    // A tone played into the microphone's feed is what the microphone hears.
    const auto tone = pipewire.folder() / "tone.wav";
    {
        std::ofstream out(tone, std::ios::binary);
        out << mirn::media::audio_signal::channel_tone_wav(true, std::chrono::seconds(30));
    }
    ASSERT_TRUE(pipewire.start_client(
        "pw-cat", {"--playback", "--target", PipeWireSession::kMicrophoneFeedNode, tone.string()}));
    launch(pipewire.client_environment());
    ASSERT_TRUE(shows("Test microphone"));

    const auto done = run(kSoundOnTheSystem, "microphone-meter");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Microphone level test started for eight seconds.");
    // The level shown is the tone's (about -23 dBFS, well above half way), never a made-up one.
    int loudest = 0;
    EXPECT_TRUE(becomes([&] {
        const std::string tree = testing::accessibility(app_).dump();
        const auto at = tree.find("Input activity: ");
        if (at == std::string::npos) return false;
        loudest = std::max(loudest, std::atoi(tree.c_str() + at + 16));
        return loudest >= 50;
    })) << loudest << testing::accessibility(app_).dump();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-sound-pipewire-meter"));
}

TEST_F(SoundOnPipeWire, TheSpeakerTestPlaysOnTheChosenChannelOfTheOutput) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    launch(pipewire.client_environment());
    ASSERT_TRUE(shows("Test speakers…"));
    auto done = run(kSoundOnTheSystem, "diagnostics");
    EXPECT_EQ(done["output"], "Speaker diagnostics shown.") << done;
    ASSERT_TRUE(pipewire.watch_links());
    done = run(kSoundOnTheSystem, "test-left");
    EXPECT_EQ(done["output"], "Left speaker test started.") << done;
    // The tone's stream plays into the default output while the test runs, and is no
    // application of the page's.
    EXPECT_TRUE(becomes([&] {
        return pipewire.links_seen().find("+ pw-cat:output_FL -> test-speakers:playback_FL") !=
               std::string::npos;
    })) << pipewire.links_seen();
    EXPECT_TRUE(shows("No applications are playing audio."));
    EXPECT_TRUE(shows("Speaker test finished."));
}

TEST_F(SoundOnPipeWire, WithoutPipeWireThePageSaysSo) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("mirn-no-pipewire-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    launch({"XDG_RUNTIME_DIR=" + folder.string(), "PIPEWIRE_RUNTIME_DIR=" + folder.string()});
    EXPECT_TRUE(shows("PipeWire is not running on this system"));
    const std::string tree = testing::accessibility(app_).dump();
    for (const char* invented : {"Built-in Audio Analog Stereo", "WH-1000XM4", "Test microphone"}) {
        EXPECT_EQ(tree.find(invented), std::string::npos) << invented;
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-sound-no-pipewire"));
    const auto done = run(kSoundOnTheSystem, "volume", R"({"value":0.3})");
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_NE(done["message"].get<std::string>().find("PipeWire is not running on this system"),
              std::string::npos)
        << done;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace settings
