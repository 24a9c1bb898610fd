// The Sound section on the real program: its catalogue over the seeded audio graph, levels that
// reach the device, the microphone meter ending by itself, and what a person presses.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using testing::activate;
using testing::device_document;
using testing::invoke;
using testing::settled;

constexpr const char* kSound = "settings.section:sound";

nlohmann::json run(testing::RunningApp& app, const std::string& resource,
                   const std::string& action, const std::string& args) {
    const auto started = invoke(app, resource, action, args);
    if (started["state"] != "pending") return started;
    return settled(app, started["invocation"]);
}

std::string accessibility_text(testing::RunningApp& app) {
    std::string tree;
    app.proxy()
        .callMethod("Accessibility")
        .onInterface(testing::RunningApp::kInterface)
        .storeResultsTo(tree);
    return tree;
}

// Presses a control once the page shows it (the page is rebuilt after the device was read, or
// after a change), and waits for the operation it starts.
nlohmann::json press(testing::RunningApp& app, const std::string& id, const std::string& action) {
    nlohmann::json outcome;
    for (int i = 0; i < 500; ++i) {
        outcome = activate(app, id, action, "");
        if (outcome["state"] == "pending") return settled(app, outcome["invocation"]);
        if (outcome["code"] != "activation_failed") return outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return outcome;
}

TEST(SoundEndToEnd, TheCatalogueListsItsActionsAndOneItemPerDeviceCardAndStream) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    const auto resource = nlohmann::json::parse(app.call("Resource", kSound));
    ASSERT_TRUE(resource.is_object()) << resource;
    std::vector<std::pair<std::string, std::string>> actions;
    for (const auto& action : resource["actions"]) actions.emplace_back(action["id"], action["label"]);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"open", actions.front().second},
        {"muted", "Set output mute"},
        {"volume", "Set output volume"},
        {"balance", "Set output balance"},
        {"mono", "Set mono output"},
        {"input-volume", "Set input volume"},
        {"diagnostics", "Show or hide speaker diagnostics"},
        {"test-left", "Test left speaker"},
        {"test-right", "Test right speaker"},
        {"microphone-meter", "Start or stop microphone meter"},
        {"output-device", "Set output device"},
        {"input-device", "Set input device"},
    };
    EXPECT_EQ(actions, expected);

    // Outputs, inputs, cards with profiles to choose, then playback and recording streams.
    std::vector<std::string> children;
    for (const auto& child : resource["children"]) children.push_back(child["id"]);
    EXPECT_EQ(children, (std::vector<std::string>{
                            "settings.audio-output:48", "settings.audio-output:63",
                            "settings.audio-output:71", "settings.audio-input:50",
                            "settings.audio-input:52", "settings.audio-device:40",
                            "settings.audio-device:41", "settings.audio-playback:101",
                            "settings.audio-playback:102", "settings.audio-recording:120"}));

    // A card's item is listed and can be invoked, but no deep link leads to it.
    EXPECT_EQ(app.call("Resource", "settings.audio-device:40"), "null");
    const auto card = std::find_if(resource["children"].begin(), resource["children"].end(),
                                   [](const auto& child) { return child["id"] == "settings.audio-device:40"; });
    ASSERT_NE(card, resource["children"].end());
    const std::vector<std::string> profiles = testing::choices_of(*card, "profile");
    ASSERT_FALSE(profiles.empty()) << *card;
    const auto chosen = run(app, "settings.audio-device:40", "profile",
                            nlohmann::json{{"choice", profiles.back()}}.dump());
    EXPECT_EQ(chosen["state"], "completed") << chosen;
}

TEST(SoundEndToEnd, ALevelAFloatCannotHoldCompletesAndLeavesTheExecutorFree) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();

    // 0.3 differs from the seeded 0.4 and has no exact 32-bit form.
    auto done = run(app, kSound, "volume", R"({"value":0.3})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Output volume set to 30%.");
    const auto sink = device_document(app)["audio"]["sinks"][0];
    EXPECT_NEAR(sink["volume"].get<double>(), 0.3, 1e-6);

    // The same request changes nothing and is answered all the same.
    done = run(app, kSound, "volume", R"({"value":0.3})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Output volume set to 30%.");

    // The executor takes the next device-local operation.
    done = run(app, kSound, "muted", R"({"value":true})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Output muted.");
    EXPECT_TRUE(device_document(app)["audio"]["sinks"][0]["muted"].get<bool>());

    // Out of range: the action's own bounds refuse it; sent past them, the executor does.
    done = run(app, kSound, "volume", R"({"value":1.5})");
    EXPECT_EQ(done["state"], "failed") << done;
    done = testing::start_operation(app, "settings.audio-operation", testing::kEffect,
                                    R"({"SetOutputVolume":{"value":1.5}})");
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_EQ(done["message"], "output volume must be between 0 and 1");

    // A stream on a device gone from the executor's view is refused with its text, judged by the
    // audio graph as last read off the window's thread.
    done = testing::finished(
        app, testing::start_operation(app, "settings.audio-operation", testing::kEffect,
                                      R"({"SelectOutput":{"device_id":4294967295}})"));
    EXPECT_EQ(done["message"], "audio output device is no longer available") << done;

    // A stream's route through its item resource reaches the device.
    done = run(app, "settings.audio-playback:101", "route", R"({"choice":"WH-1000XM4"})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Audio stream route changed.");
    EXPECT_EQ(device_document(app)["audio"]["streams"][0]["target"], 63);
}

TEST(SoundEndToEnd, TheMicrophoneMeterEndsByItselfAndThePageSaysSo) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    const auto done = run(app, kSound, "microphone-meter", "{}");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Microphone level test started for eight seconds.");

    // The meter runs eight seconds; the page shows its end without any input event.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        finished = accessibility_text(app).find("Microphone test finished; no audio was saved.") !=
                   std::string::npos;
    }
    EXPECT_TRUE(finished);
}

TEST(SoundEndToEnd, WhatAPersonPressesOnThePage) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    auto opened = run(app, kSound, "open", "{}");
    ASSERT_EQ(opened["state"], "completed") << opened;

    auto done = press(app, "settings.audio.advanced", "click");
    EXPECT_EQ(done["output"], "Speaker diagnostics shown.") << done;
    // The page is rebuilt with the channel buttons.
    done = press(app, "settings.audio.test.left", "click");
    EXPECT_EQ(done["output"], "Left speaker test started.") << done;
    done = press(app, "audio.mute", "click");
    EXPECT_EQ(done["output"], "Output muted.") << done;
    EXPECT_TRUE(device_document(app)["audio"]["sinks"][0]["muted"].get<bool>());

    EXPECT_TRUE(testing::save_frame(app, "settings-window-sound"));
}

}  // namespace
}  // namespace settings
