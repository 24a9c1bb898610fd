// The Sound pane's state, sync and appliers, driven as the application drives it, over the
// simulated audio graph.
#include "panes/sound/sound_pane.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "log/capture.hpp"
#include "panes/sound/sound_messages.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "sound_test_support.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/page_nodes.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::testing {
namespace {

namespace au = actions::audio;
using actions::AudioOperation;

std::string read_settings(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

OperationStatus succeeded(const AudioOperation& op, std::string_view message) {
    return operation_status::Succeeded{audio_key(op), std::string(message)};
}
OperationStatus failed(const AudioOperation& op, std::string_view message) {
    return operation_status::Failed{audio_key(op), std::string(message)};
}
// Refused by the executor before the pane saw it.
OperationStatus refused(std::string_view message) {
    return operation_status::Failed{{}, std::string(message)};
}

nlohmann::json stream_of(const nlohmann::json& audio, std::uint32_t id) {
    for (const auto& stream : audio["streams"]) {
        if (stream["id"] == id) return stream;
    }
    return nullptr;
}

// A graph read from a server that tells no changes and from no file: what appears on the device
// after the page read it stays out of the page's graph until it reads again.
class UnfollowedEnumerator final : public mirn::media::audio::AudioEnumerator {
  public:
    std::vector<std::filesystem::path> graph_files() const override { return {}; }
};

TEST(SoundPane, EveryOperationEndsSucceededOrFailed) {
    SoundHarness harness;
    harness.adjust = [](panes::sound::AudioBackend& backend) {
        backend.enumerator = std::make_shared<UnfollowedEnumerator>();
    };
    harness.start();
    ASSERT_TRUE(harness.pane().state());
    // Things that appear on the device after the pane read it: the executor sees them, the
    // pane's graph does not hold them yet.
    change_audio([](nlohmann::ordered_json& audio) {
        audio["sinks"].push_back({{"id", 80}, {"route_target", 1080}, {"node_name", "late"},
                                  {"display_name", "Late output"}, {"codec", nullptr},
                                  {"channels", 2}, {"volume", 1.0}, {"muted", false}});
        audio["streams"].push_back({{"id", 130}, {"name", "Late app"}, {"description", nullptr},
                                    {"playback", true}, {"target", nullptr}, {"volume", 1.0},
                                    {"muted", false}});
    });

    struct Case {
        AudioOperation operation;
        OperationStatus expected;
    };
    const auto cases = std::to_array<Case>({
        // Equal to what is in effect: the applier's own success, nothing changed.
        {au::SetOutputVolume{0.4}, succeeded(au::SetOutputVolume{0.4}, "Output volume set to 40%.")},
        // 0.3 has no exact 32-bit form: still taken, applied and answered under its own key.
        {au::SetOutputVolume{0.3}, succeeded(au::SetOutputVolume{0.3}, "Output volume set to 30%.")},
        {au::SetOutputMuted{true}, succeeded(au::SetOutputMuted{true}, "Output muted.")},
        {au::SetOutputMuted{true}, succeeded(au::SetOutputMuted{true}, "Output muted.")},
        {au::SetInputVolume{0.5}, succeeded(au::SetInputVolume{0.5}, "Input level set to 50%.")},
        {au::SetBalance{0.25}, succeeded(au::SetBalance{0.25}, "Output balance set to 25%.")},
        {au::SetMono{true}, succeeded(au::SetMono{true}, "Mono output enabled.")},
        {au::SetDeviceProfile{40, 2},
         succeeded(au::SetDeviceProfile{40, 2}, "Audio device profile changed.")},
        {au::SetDeviceProfile{40, 2},
         succeeded(au::SetDeviceProfile{40, 2}, "Audio device profile changed.")},
        {au::SetDeviceProfile{40, 3}, refused("audio profile is no longer available")},
        {au::RouteStream{101, true, 63},
         succeeded(au::RouteStream{101, true, 63}, "Audio stream route changed.")},
        {au::RouteStream{101, true, 63},
         succeeded(au::RouteStream{101, true, 63}, "Audio stream route changed.")},
        {au::SetStreamVolume{101, 0.5},
         succeeded(au::SetStreamVolume{101, 0.5}, "Audio stream volume changed.")},
        {au::SetStreamMuted{120, true},
         succeeded(au::SetStreamMuted{120, true}, "Audio stream mute changed.")},
        {au::ToggleDiagnostics{}, succeeded(au::ToggleDiagnostics{}, "Speaker diagnostics shown.")},
        {au::TestChannel{true}, succeeded(au::TestChannel{true}, "Left speaker test started.")},
        {au::TestChannel{false}, succeeded(au::TestChannel{false}, "Right speaker test started.")},
        {au::ToggleMicrophoneMeter{},
         succeeded(au::ToggleMicrophoneMeter{}, "Microphone level test started for eight seconds.")},
        {au::SelectOutput{63}, succeeded(au::SelectOutput{63}, "Audio output device changed.")},
        {au::SelectOutput{63}, succeeded(au::SelectOutput{63}, "Audio output device changed.")},
        {au::SelectInput{52}, succeeded(au::SelectInput{52}, "Audio input device changed.")},
        {au::RoutePlayback{102, 48},
         succeeded(au::RoutePlayback{102, 48}, "Audio stream route changed.")},
        {au::RouteRecording{120, 50},
         succeeded(au::RouteRecording{120, 50}, "Audio stream route changed.")},
        // Gone from the pane's view between the executor's check and the pane's turn.
        {au::SelectOutput{80}, failed(au::SelectOutput{80}, "audio output device is no longer available")},
        {au::SetStreamVolume{130, 0.5},
         failed(au::SetStreamVolume{130, 0.5}, "audio stream is no longer available")},
        {au::SetStreamMuted{130, true},
         failed(au::SetStreamMuted{130, true}, "audio stream is no longer available")},
        {au::RouteStream{130, true, std::nullopt},
         failed(au::RouteStream{130, true, std::nullopt}, "audio stream is no longer available")},
        {au::RoutePlayback{101, 80},
         failed(au::RoutePlayback{101, 80}, "audio output device is no longer available")},
        // Refused by the executor with its texts.
        {au::SetOutputVolume{1.5}, refused("output volume must be between 0 and 1")},
        {au::SelectInput{999}, refused("audio input device is no longer available")},
    });
    for (const Case& c : cases) {
        EXPECT_EQ(harness.run(c.operation), c.expected) << audio_key(c.operation);
    }

    const nlohmann::json audio = harness.audio();
    EXPECT_NEAR(audio["sinks"][0]["volume"].get<double>(), 0.3, 1e-6);
    EXPECT_TRUE(audio["sinks"][1]["muted"].get<bool>() || audio["sinks"][0]["muted"].get<bool>());
    EXPECT_NEAR(audio["sources"][0]["volume"].get<double>(), 0.5, 1e-6);
    EXPECT_EQ(audio["default_sink"], 63);
    EXPECT_EQ(audio["default_source"], 52);
    EXPECT_EQ(audio["devices"][0]["active_profile"], 2);
    EXPECT_EQ(stream_of(audio, 101)["target"], 63);
    EXPECT_EQ(stream_of(audio, 102)["target"], 48);
    EXPECT_EQ(stream_of(audio, 120)["target"], 50);
    EXPECT_NEAR(stream_of(audio, 101)["volume"].get<double>(), 0.5, 1e-6);
    EXPECT_TRUE(stream_of(audio, 120)["muted"].get<bool>());
    // The new default is the graph's own: the speaker test plays on it.
    EXPECT_EQ(harness.pane().state()->graph.default_sink()->id, 63U);
    ASSERT_EQ(harness.runtime.tests->size(), 2U);
    EXPECT_EQ(harness.runtime.tests->front().first, "alsa_output.pci-0000_00_1f.3.analog-stereo");

    std::ifstream prefs(harness.fixture.home().settings_file());
    const auto stored = nlohmann::json::parse(prefs)["audio"];
    EXPECT_EQ(stored["balance"], 0.25);
    EXPECT_EQ(stored["mono_output"], true);
    EXPECT_EQ(stored["output_device"], "WH-1000XM4");
}

TEST(SoundPane, ALevelWithinAThousandthCallsNothing) {
    SoundHarness harness;
    harness.start();
    EXPECT_EQ(harness.run(au::SetOutputVolume{0.4005}),
              succeeded(au::SetOutputVolume{0.4005}, "Output volume set to 40%."));
    EXPECT_EQ(*harness.dispatcher->volume_calls, 0);
    EXPECT_EQ(harness.run(au::SetOutputVolume{0.41}),
              succeeded(au::SetOutputVolume{0.41}, "Output volume set to 41%."));
    EXPECT_EQ(*harness.dispatcher->volume_calls, 1);
}

// With the audio state unreadable the pane holds fallbacks (volume 0.5, unmuted): a request
// equal to one is still sent, and its failure is told in plain words.
TEST(SoundPane, ARequestEqualToAFallbackIsSentAndItsFailureToldPlainly) {
    SoundHarness harness;
    // Listening before the device is damaged: the first page's reading may still be running and
    // be the first to meet the damage, and its warning is given once for the damage, not once per
    // read.
    mirn::log::CaptureForTesting log;
    change_audio([](nlohmann::ordered_json& audio) { audio["sinks"] = "damaged"; });
    harness.start();
    ASSERT_FLOAT_EQ(harness.state().output_volume, 0.5F);

    constexpr std::string_view kDamaged = "the device state is damaged and was left unchanged";
    EXPECT_EQ(harness.run(au::SetOutputVolume{0.5}),
              failed(au::SetOutputVolume{0.5},
                     fmt::format("Output volume could not be changed: {}", kDamaged)));
    EXPECT_EQ(*harness.dispatcher->volume_calls, 1);
    EXPECT_EQ(harness.run(au::SetOutputMuted{false}),
              failed(au::SetOutputMuted{false},
                     fmt::format("Output mute could not be changed: {}", kDamaged)));
    // The page says the same; the file and the JSON kit's words are only in the log.
    EXPECT_TRUE(harness.shows(fmt::format("Mute could not be changed: {}", kDamaged)));
    for (const std::string& shown : harness.texts()) {
        EXPECT_EQ(shown.find("json.exception"), std::string::npos) << shown;
        EXPECT_EQ(shown.find(".json"), std::string::npos) << shown;
    }
    EXPECT_TRUE(log.mentions("is malformed: [json.exception"));
}

TEST(SoundPane, TheFirstRequestForAStreamIsApplied) {
    SoundHarness harness;
    harness.start();
    EXPECT_EQ(harness.run(au::SetStreamVolume{102, 0.2}),
              succeeded(au::SetStreamVolume{102, 0.2}, "Audio stream volume changed."));
    EXPECT_NEAR(stream_of(harness.audio(), 102)["volume"].get<double>(), 0.2, 1e-6);
}

TEST(SoundPane, TwoDevicesWithOneNameAreToldApartByTheirIds) {
    SoundHarness harness;
    change_audio([](nlohmann::ordered_json& audio) {
        audio["sinks"][2]["display_name"] = "WH-1000XM4";  // 71 now shares 63's name
    });
    harness.start();
    EXPECT_EQ(harness.run(au::SelectOutput{71}),
              succeeded(au::SelectOutput{71}, "Audio output device changed."));
    EXPECT_EQ(harness.audio()["default_sink"], 71);
    EXPECT_EQ(harness.run(au::RouteStream{101, true, 63}),
              succeeded(au::RouteStream{101, true, 63}, "Audio stream route changed."));
    EXPECT_EQ(stream_of(harness.audio(), 101)["target"], 63);
    // Same name, other device: still a change.
    EXPECT_EQ(harness.run(au::RouteStream{101, true, 71}),
              succeeded(au::RouteStream{101, true, 71}, "Audio stream route changed."));
    EXPECT_EQ(stream_of(harness.audio(), 101)["target"], 71);
    EXPECT_EQ(*harness.control.calls,
              (std::vector<std::string>{"route 101 1063", "route 101 1071"}));
}

TEST(SoundPane, AMonoDefaultSinkFailsTheSpeakerTest) {
    SoundHarness harness;
    change_audio([](nlohmann::ordered_json& audio) { audio["sinks"][0]["channels"] = 1; });
    harness.start();
    EXPECT_EQ(harness.run(au::TestChannel{true}),
              failed(au::TestChannel{true},
                     "Could not test the left speaker: Speaker test requires a stereo PipeWire "
                     "sink"));
    EXPECT_TRUE(harness.runtime.tests->empty());
}

TEST(SoundPane, TheMicrophoneTestPressedAgainStopsAndAThirdTimeStartsAfresh) {
    SoundHarness harness;
    harness.start();
    const AudioOperation meter = au::ToggleMicrophoneMeter{};
    EXPECT_EQ(harness.run(meter),
              succeeded(meter, "Microphone level test started for eight seconds."));
    (*harness.runtime.meter)->level = 0.5F;
    harness.fixture.turn();
    EXPECT_FLOAT_EQ(harness.state().microphone_level, 0.5F);
    EXPECT_TRUE(harness.shows("Input activity: 50%"));
    EXPECT_TRUE(harness.shows("Stop test"));
    EXPECT_EQ(harness.run(meter), succeeded(meter, "Microphone test stopped; no audio was saved."));
    EXPECT_FALSE(harness.state().meter_running);
    EXPECT_EQ(harness.run(meter),
              succeeded(meter, "Microphone level test started for eight seconds."));
    EXPECT_FLOAT_EQ(harness.state().microphone_level, 0.0F);
    EXPECT_EQ(harness.runtime.meters->size(), 2U);
}

// An idle Sound page asks for no turn at all, on the simulated device too: a new stream shows
// when the device's document changes, not by reading the graph again on a timer.
bool idles(SoundHarness& harness) {
    return !harness.pane().next_wake_deadline() && !harness.state().meter_running &&
           !harness.state().channel_test_running;
}

TEST(SoundPane, ARunningTestAsksForTurnsAndItsEndIsShown) {
    SoundHarness harness;
    harness.start();
    EXPECT_TRUE(idles(harness));

    harness.run(au::ToggleMicrophoneMeter{});
    const auto deadline = harness.pane().next_wake_deadline();
    ASSERT_TRUE(deadline);
    EXPECT_LE(deadline->time_point(), std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    (*harness.runtime.meter)->running = false;
    harness.fixture.turn();
    harness.fixture.turn();
    EXPECT_EQ(harness.state().input_status_text, "Microphone test finished; no audio was saved.");
    EXPECT_TRUE(harness.shows("Microphone test finished; no audio was saved."));
    EXPECT_TRUE(idles(harness));

    harness.run(au::TestChannel{false});
    ASSERT_TRUE(harness.pane().next_wake_deadline());
    (*harness.runtime.channel)->running = false;
    harness.fixture.turn();
    EXPECT_EQ(harness.state().status_text, "Speaker test finished.");
    harness.fixture.settle();
    EXPECT_TRUE(idles(harness));
}

// A speaker test that ends while the microphone is tested says so in the Output card and leaves
// the microphone's words under its button: nothing on the page moves with nothing pressed.
TEST(SoundPane, ASpeakerTestEndingDuringTheMicrophoneTestMovesNothing) {
    SoundHarness harness;
    harness.start();
    harness.run(au::ToggleDiagnostics{});
    harness.run(au::TestChannel{true});
    harness.run(au::ToggleMicrophoneMeter{});
    harness.fixture.settle();
    const auto tops = [&] {
        std::map<std::string, double> at;
        for (const auto& node : page_nodes(harness.fixture.pane())) {
            at.try_emplace(node.id.value_or(node.label), node.bounds.y0);
        }
        return at;
    };
    const std::map<std::string, double> before = tops();
    ASSERT_TRUE(before.contains("Microphone level test started for eight seconds."));
    (*harness.runtime.channel)->running = false;
    harness.fixture.turn();
    harness.fixture.turn();
    ASSERT_TRUE(harness.shows("Speaker test finished."));
    EXPECT_TRUE(harness.shows("Microphone level test started for eight seconds."));
    for (const auto& [name, top] : tops()) {
        if (const auto was = before.find(name); was != before.end()) {
            EXPECT_EQ(top, was->second) << name << " moved";
        }
    }
}

TEST(SoundPane, HidingTheDiagnosticsStopsARunningTest) {
    SoundHarness harness;
    harness.start();
    harness.run(au::ToggleDiagnostics{});
    harness.run(au::TestChannel{true});
    EXPECT_TRUE(harness.state().channel_test_running);
    EXPECT_EQ(harness.run(au::ToggleDiagnostics{}),
              succeeded(au::ToggleDiagnostics{}, "Speaker diagnostics hidden."));
    EXPECT_FALSE(harness.state().channel_test_running);
    EXPECT_TRUE(idles(harness));
}

TEST(SoundPane, WithoutTheStatusCellADocumentEditActsAndAnUnknownRouteUnroutes) {
    SoundHarness harness;
    harness.attach_status = false;
    harness.start();
    ASSERT_EQ(stream_of(harness.audio(), 102)["target"], 63);
    (void)mirn::ui::controls::ControlDocument(harness.fixture.document())
        .key("audio.stream.102.sink")
        .write_text("Nowhere");
    harness.fixture.settle();
    EXPECT_EQ(stream_of(harness.audio(), 102)["target"], nullptr);
    EXPECT_EQ(*harness.control.calls, (std::vector<std::string>{"unroute 102"}));
    // The page then shows the route the device reports for an unrouted stream.
    EXPECT_EQ(harness.state().stream_routes.at(102), "Default");
}

TEST(SoundPane, AChangeNoRequestCarriesIsPutBack) {
    SoundHarness harness;
    harness.start();
    // An audio operation runs, but for something else: the stray edit may not act.
    (void)mirn::ui::controls::ControlDocument(harness.fixture.document())
        .key("audio.balance")
        .write_number(0.9);
    EXPECT_EQ(harness.run(au::SetMono{true}), succeeded(au::SetMono{true}, "Mono output enabled."));
    EXPECT_EQ(doc_f64(harness.fixture.document(), mirn::collab::ObjId::root(), "audio.balance"), 0.5);
    EXPECT_FLOAT_EQ(harness.state().balance, 0.5F);
}

// An audio session that does not apply mono or balance is not told to: nothing is stored and
// nothing claims it is in effect.
TEST(SoundPane, MonoAndBalanceAreRefusedWhereTheSessionDoesNotApplyThem) {
    SoundHarness harness;
    harness.runtime.caps = {.balance = false, .mono = false, .channel_test = true,
                            .microphone_meter = true};
    harness.start();
    EXPECT_EQ(harness.run(au::SetMono{true}),
              failed(au::SetMono{true},
                     "mono output is not available: this desktop's audio session does not apply "
                     "it"));
    EXPECT_EQ(harness.run(au::SetBalance{0.25}),
              failed(au::SetBalance{0.25},
                     "output balance is not available: this desktop's audio session does not "
                     "apply it"));
    EXPECT_FALSE(harness.state().mono);
    EXPECT_FALSE(harness.shows("Mono output is active for this desktop session."));
    const std::string stored = read_text(harness.fixture.home().settings_file());
    EXPECT_EQ(stored.find("\"mono_output\": true"), std::string::npos) << stored;
}

TEST(SoundPane, UnsavablePreferencesFailBalanceButNotADeviceSwitch) {
    SoundHarness harness;
    harness.start();
    std::filesystem::create_directories(harness.fixture.home().settings_file());
    mirn::log::CaptureForTesting log;
    const OperationStatus balance = harness.run(au::SetBalance{0.75});
    ASSERT_TRUE(std::holds_alternative<operation_status::Failed>(balance));
    EXPECT_TRUE(std::get<operation_status::Failed>(balance).message.starts_with(
        "Audio preference could not be saved: "));
    EXPECT_FLOAT_EQ(harness.state().balance, 0.5F);
    EXPECT_GE(log.count("failed to persist audio prefs"), 1U);
    EXPECT_EQ(harness.run(au::SelectOutput{71}),
              succeeded(au::SelectOutput{71}, "Audio output device changed."));
}

// Another program holds the preferences: the turn that takes a balance or mono request returns
// with the save waiting on the pane's worker; the request ends once the save has run: stored
// when the lock comes free, failed with the reason and the page as stored when it stays held.
TEST(SoundPane, APreferenceRequestWaitsForAnotherProgramsLockOffTheInterfaceThread) {
    struct Case {
        const char* name;
        AudioOperation operation;
        bool freed;
        OperationStatus ended;
        bool mono_after;
        float balance_after;
    };
    const std::string refusal =
        "Audio preference could not be saved: another program is changing the settings; try "
        "again in a moment";
    const Case cases[] = {
        {"mono, freed after a moment", au::SetMono{true}, true,
         succeeded(au::SetMono{true}, "Mono output enabled."), true, 0.5F},
        {"balance, freed after a moment", au::SetBalance{0.25}, true,
         succeeded(au::SetBalance{0.25}, "Output balance set to 25%."), true, 0.25F},
        {"mono, held past the wait", au::SetMono{false}, false,
         failed(au::SetMono{false}, refusal), true, 0.25F},
    };
    SoundHarness harness;
    harness.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldPreferencesLock other(harness.fixture.home().settings_file());
        ASSERT_TRUE(other.held());
        const AudioPrefs stored_before = load_preferences().audio;
        auto unchanged = [&] {
            const AudioPrefs now = load_preferences().audio;
            return now.mono_output == stored_before.mono_output &&
                   now.balance == stored_before.balance;
        };
        const OperationStatus handed = harness.fixture.hand(c.operation);
        EXPECT_TRUE(std::holds_alternative<operation_status::Running>(handed));
        EXPECT_TRUE(unchanged()) << "saved on the interface thread";
        if (c.freed) other.release_after(std::chrono::milliseconds(300));
        ASSERT_TRUE(turn_until_status_ends(harness.fixture));
        EXPECT_EQ(harness.fixture.cells().status.get(), c.ended);
        other.release();
        harness.fixture.settle();
        EXPECT_EQ(load_preferences().audio.mono_output, c.mono_after);
        EXPECT_FLOAT_EQ(load_preferences().audio.balance, c.balance_after);
        EXPECT_EQ(harness.state().mono, c.mono_after);
        EXPECT_FLOAT_EQ(harness.state().balance, c.balance_after);
    }
}

// A preference answer speaks for the stored document: over one that cannot be used (moved aside
// then, with a warning) and over one another program changed, the request is saved even where
// the page already shows its value.
TEST(SoundPane, APreferenceRequestIsSavedWhateverThePageShows) {
    SoundHarness harness;
    harness.start();
    const auto file = harness.fixture.home().settings_file();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"audio": {"mono_output": true}, )";
    mirn::log::CaptureForTesting log;
    EXPECT_EQ(harness.run(au::SetMono{false}),
              succeeded(au::SetMono{false}, "Mono output disabled."));
    EXPECT_EQ(log.count("an unreadable file was moved aside before a save"), 1U);
    EXPECT_TRUE(nlohmann::json::accept(read_settings(file))) << read_settings(file);
    EXPECT_FALSE(load_preferences().audio.mono_output);

    std::ofstream(file) << R"({"audio": {"mono_output": true, "balance": 0.5}})";
    EXPECT_EQ(harness.run(au::SetMono{false}),
              succeeded(au::SetMono{false}, "Mono output disabled."));
    EXPECT_FALSE(load_preferences().audio.mono_output);
}

TEST(SoundPane, ARequestWithAnotherPanesTagIsLeftInTheCell) {
    SoundHarness harness;
    harness.start();
    const OperationRequest other{actions::PowerOperation(actions::power::SetAutoSuspend{true}),
                                 "settings.power-operation:x"};
    harness.fixture.cells().requests.publish(other);
    harness.fixture.turn();
    EXPECT_EQ(harness.fixture.cells().requests.get(), other);
}

TEST(SoundPane, APreferredOutputBecomesTheDefaultAtStart) {
    SoundHarness harness;
    Preferences prefs = load_preferences();
    prefs.audio.output_device = "HDMI / DisplayPort 1 Output";
    prefs.audio.input_device = "Gone mic";
    ASSERT_TRUE(save_preferences(prefs));
    harness.start();
    EXPECT_EQ(harness.audio()["default_sink"], 71);
    EXPECT_EQ(harness.audio()["default_source"], 50);
    EXPECT_EQ(harness.state().default_sink_name, "HDMI / DisplayPort 1 Output");
}

// The page open with its first reading in: what changes on the device from now on reaches it
// through the device's document, which it follows.
class OpenHarness : public SoundHarness {
  public:
    OpenHarness() {
        fixture.rebuild_pane();
        turn_until([&] { return pane().reading_current(); });
    }
};

// What another program changes on the device while the page is open shows on it, and the
// controls move with it; a control the person moved meanwhile keeps the person's value.
TEST(SoundPane, ChangesMadeOutsideShowWhileThePageIsOpen) {
    OpenHarness harness;
    const auto root = mirn::collab::ObjId::root();
    mirn::collab::Document& doc = harness.fixture.document();
    (void)mirn::ui::controls::ControlDocument(doc).key("audio.input_volume").write_number(0.2);
    change_audio([](nlohmann::ordered_json& audio) {
        for (auto& sink : audio["sinks"]) {
            if (sink["id"] == audio["default_sink"]) {
                sink["volume"] = 0.3;
                sink["muted"] = true;
            }
        }
        for (auto& source : audio["sources"]) {
            if (source["id"] == audio["default_source"]) source["volume"] = 0.9;
        }
    });
    ASSERT_TRUE(harness.turn_until([&] { return harness.state().muted; }));
    EXPECT_FLOAT_EQ(harness.state().output_volume, 0.3F);
    EXPECT_FLOAT_EQ(harness.state().input_volume, 0.9F);
    EXPECT_NEAR(*doc_f64(doc, root, "audio.volume"), 0.3, 1e-6);
    EXPECT_EQ(doc_bool(doc, root, "audio.muted"), kDocTrue);
    EXPECT_NEAR(*doc_f64(doc, root, "audio.input_volume"), 0.2, 1e-6) << "the person's value";
}

// A page opened again shows what the last one read at once; a request waits for this visit's
// reading, so that it is never judged against the last one's.
TEST(SoundPane, AVisitShowsTheLastReadingAtOnceAndJudgesRequestsByItsOwn) {
    SoundHarness harness;
    harness.start();
    ASSERT_TRUE(harness.pane().reading_current());
    const float shown = harness.state().output_volume;
    change_audio([](nlohmann::ordered_json& audio) {
        for (auto& sink : audio["sinks"]) {
            if (sink["id"] == audio["default_sink"]) sink["volume"] = 0.6;
        }
    });
    harness.fixture.rebuild_pane();
    ASSERT_TRUE(harness.pane().state()) << "nothing shown while the device is read";
    EXPECT_FALSE(harness.pane().reading_current());
    EXPECT_FLOAT_EQ(harness.state().output_volume, shown);
    // What the last visit read is no longer what the device holds: the request reaches it.
    const AudioOperation request = au::SetOutputVolume{shown};
    EXPECT_EQ(harness.run(request), succeeded(request, fmt::format("Output volume set to {}%.",
                                                                   std::lround(shown * 100))));
    const nlohmann::json audio = harness.audio();
    for (const auto& sink : audio["sinks"]) {
        if (sink["id"] == audio["default_sink"]) {
            EXPECT_NEAR(sink["volume"].get<double>(), shown, 1e-6);
        }
    }
}

void add_stream(std::uint32_t id) {
    change_audio([id](nlohmann::ordered_json& audio) {
        audio["streams"].push_back({{"id", id}, {"name", "Late app"}, {"description", nullptr},
                                    {"playback", true}, {"target", nullptr}, {"volume", 0.9},
                                    {"muted", false}});
    });
}

TEST(SoundPane, AStreamThatAppearsIsSeededBeforeItsFirstRequest) {
    OpenHarness harness;
    add_stream(130);
    ASSERT_TRUE(harness.turn_until([&] { return harness.state().seeded_streams.contains(130); }));
    EXPECT_EQ(doc_f64(harness.fixture.document(), mirn::collab::ObjId::root(),
                      "audio.stream.130.volume"),
              static_cast<double>(0.9F));
    EXPECT_EQ(harness.run(au::SetStreamVolume{130, 0.3}),
              succeeded(au::SetStreamVolume{130, 0.3}, "Audio stream volume changed."));
    EXPECT_NEAR(stream_of(harness.audio(), 130)["volume"].get<double>(), 0.3, 1e-6);
}

// A stream whose volume the graph does not tell shows a fallback: its slider is not offered, and
// a request for the fallback level reaches the stream instead of being found in effect.
TEST(SoundPane, AStreamVolumeNobodyReportedIsNotOfferedAndIsSetWhenAsked) {
    // Tall enough to show the applications card below the devices.
    SoundHarness harness({1280, 1400});
    change_audio([](nlohmann::ordered_json& audio) {
        audio["streams"].push_back({{"id", 130},
                                    {"name", "Quiet app"},
                                    {"description", nullptr},
                                    {"playback", true},
                                    {"target", nullptr},
                                    {"volume", nullptr},
                                    {"muted", false}});
    });
    harness.start();
    const std::string slider = "audio.stream.130.volume.sl";
    auto shown = node_with_id(harness.fixture.pane(), slider);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->enabled);
    harness.fixture.save_frame("sound-pane-stream-volume-unread");

    EXPECT_EQ(harness.run(au::SetStreamVolume{130, 1.0}),
              succeeded(au::SetStreamVolume{130, 1.0}, "Audio stream volume changed."));
    EXPECT_NEAR(stream_of(harness.audio(), 130)["volume"].get<double>(), 1.0, 1e-6);
    harness.fixture.turn();
    shown = node_with_id(harness.fixture.pane(), slider);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->enabled);
}

TEST(SoundPane, AChangedTopologyStopsTheTestsAndKeepsTheStatus) {
    OpenHarness harness;
    harness.run(au::TestChannel{true});
    harness.run(au::ToggleMicrophoneMeter{});
    ASSERT_TRUE(harness.state().meter_running);
    const auto status = harness.state().status_text;
    const auto input_status = harness.state().input_status_text;
    add_stream(131);
    ASSERT_TRUE(harness.turn_until([&] { return !harness.state().meter_running; }));
    EXPECT_FALSE(harness.state().channel_test_running);
    EXPECT_EQ(harness.state().status_text, status);
    EXPECT_EQ(harness.state().input_status_text, input_status);
}

// A graph that cannot be read.
class UnreachableEnumerator final : public mirn::media::audio::AudioEnumerator {
  public:
    std::expected<mirn::media::audio::AudioGraph, mirn::media::audio::Error> enumerate()
        const override {
        return std::unexpected(mirn::media::audio::Error{"the audio server is not reachable"});
    }
};

TEST(SoundPane, WithoutAnAudioServerTheReadingsFallBack) {
    SoundHarness harness;
    auto input_levels = std::make_shared<std::vector<float>>();
    harness.adjust = [input_levels](panes::sound::AudioBackend& backend) {
        backend.enumerator = std::make_shared<UnreachableEnumerator>();
        backend.read_volume_state =
            []() -> std::expected<mirn::os_actions::audio::VolumeState, std::string> {
            return std::unexpected(std::string("unreachable"));
        };
        backend.read_input_volume = [] { return std::optional<float>(); };
        backend.set_input_volume = [input_levels](float percent) -> panes::sound::AudioChange {
            input_levels->push_back(percent);
            return {};
        };
        backend.read_device_lists = [] {
            return panes::sound::parse_wpctl_status("Audio\n ├─ Sinks:\n │  *  48. Speakers\n");
        };
    };
    harness.start();
    const panes::sound::SoundState& state = harness.state();
    EXPECT_FLOAT_EQ(state.output_volume, 0.5F);
    EXPECT_FALSE(state.muted);
    EXPECT_FLOAT_EQ(state.input_volume, 0.75F);
    // The tool's lists stand while the graph is empty; the applications nobody could read are
    // not shown as none.
    ASSERT_EQ(state.lists.sinks.size(), 1U);
    EXPECT_EQ(state.default_sink_name, "Speakers");
    EXPECT_FALSE(harness.shows("No applications are playing audio."));
    EXPECT_FALSE(harness.shows("No applications are recording."));
    EXPECT_TRUE(harness.shows("Applications could not be read."));
    // The fallbacks are nobody's answer: the levels and the mute show no value and are not
    // offered.
    const auto offered = [&](std::string_view id) {
        const auto node = node_with_id(harness.fixture.pane(), id);
        EXPECT_TRUE(node) << id;
        return node && node->enabled;
    };
    for (std::string_view id : {"audio.volume", "audio.mute", "audio.input_volume"}) {
        EXPECT_FALSE(offered(id)) << id;
        const auto node = node_with_id(harness.fixture.pane(), id);
        EXPECT_EQ(node->value, std::nullopt) << id;
        EXPECT_EQ(node->checked, std::nullopt) << id;
    }
    harness.fixture.save_frame("sound-pane-levels-unread");

    // A request for the fallback level reaches the device instead of being found in effect, and
    // once the device took it the level is offered.
    const AudioOperation level = au::SetInputVolume{0.75};
    EXPECT_EQ(harness.run(level), succeeded(level, "Input level set to 75%."));
    EXPECT_EQ(*input_levels, std::vector<float>{75.0F});
    harness.fixture.turn();
    EXPECT_TRUE(offered("audio.input_volume"));
}

// The graph as read, with no session manager keeping its defaults.
class NoSessionManager final : public mirn::media::audio::AudioEnumerator {
  public:
    std::expected<mirn::media::audio::AudioGraph, mirn::media::audio::Error> enumerate()
        const override {
        auto graph = mirn::media::audio::AudioEnumerator().enumerate();
        if (graph) {
            graph->session_manager = false;
            for (auto* nodes : {&graph->sinks, &graph->sources}) {
                for (auto& node : *nodes) node.is_default = false;
            }
        }
        return graph;
    }
};

// PipeWire without its session manager lists its devices but no level can be read: the page
// says why, once, and shows no level and no mute state nobody read.
TEST(SoundPane, WithoutTheSessionManagerThePageSaysWhyAndShowsNoLevel) {
    SoundHarness harness;
    harness.adjust = [](panes::sound::AudioBackend& backend) {
        backend.enumerator = std::make_shared<NoSessionManager>();
        backend.read_volume_state =
            []() -> std::expected<mirn::os_actions::audio::VolumeState, std::string> {
            return std::unexpected(std::string("wpctl printed no volume for @DEFAULT_AUDIO_SINK@"));
        };
        backend.read_input_volume = [] { return std::optional<float>(); };
    };
    harness.start();
    EXPECT_TRUE(harness.shows(panes::sound::sound_text::kNoSessionManager));
    EXPECT_FALSE(harness.shows("Levels could not be read: wpctl printed no volume for "
                               "@DEFAULT_AUDIO_SINK@"));
    for (std::string_view id : {"audio.volume", "audio.input_volume", "audio.mute"}) {
        const auto node = node_with_id(harness.fixture.pane(), id);
        ASSERT_TRUE(node) << id;
        EXPECT_FALSE(node->enabled) << id;
        EXPECT_EQ(node->value, std::nullopt) << id;
        EXPECT_EQ(node->checked, std::nullopt) << id;
    }
    harness.fixture.save_frame("sound-pane-no-session-manager");
}

// The graph as read, with the session manager there but no output the default.
class NoDefaultOutput final : public mirn::media::audio::AudioEnumerator {
  public:
    std::expected<mirn::media::audio::AudioGraph, mirn::media::audio::Error> enumerate()
        const override {
        auto graph = mirn::media::audio::AudioEnumerator().enumerate();
        if (graph) {
            for (auto& node : graph->sinks) node.is_default = false;
        }
        return graph;
    }
};

// With the session manager there but the level unreadable for another reason, that reason is
// said once.
TEST(SoundPane, ALevelThatCouldNotBeReadSaysWhy) {
    SoundHarness harness;
    harness.adjust = [](panes::sound::AudioBackend& backend) {
        backend.enumerator = std::make_shared<NoDefaultOutput>();
        backend.read_volume_state =
            []() -> std::expected<mirn::os_actions::audio::VolumeState, std::string> {
            return std::unexpected(std::string("wpctl did not finish"));
        };
    };
    harness.start();
    EXPECT_TRUE(harness.shows("Levels could not be read: wpctl did not finish"));
    EXPECT_FALSE(harness.shows(panes::sound::sound_text::kNoSessionManager));
}

}  // namespace
}  // namespace settings::testing
