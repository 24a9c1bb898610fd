// The real program while another program holds the preferences' lock: a change is accepted at
// once and the window keeps answering; the change lands once the lock is free, even when the
// program is told to end first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::kEffect;

constexpr const char* kInputCommand = "settings.input-operation";
constexpr const char* kTapToClickOff = R"({"SetTapToClick":{"enabled":false}})";

class PreferencesLockEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_.launch()) << app_.error();
        const auto document = app_.home() / "config" / "mirn" / "settings.json";
        std::filesystem::create_directories(document.parent_path());
        other_ = ::open((document.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other_, 0);
        ASSERT_EQ(::flock(other_, LOCK_EX), 0);
    }
    void TearDown() override { release(); }
    void release() {
        if (other_ >= 0) ::close(other_);
        other_ = -1;
    }
    bool tap_to_click_off() {
        const json document = testing::settings_document(app_);
        return document.is_object() && document.contains("input") &&
               document["input"].value("tap_to_click", true) == false;
    }

    // Takes the lock again as another program, unless it still holds it.
    bool hold() {
        if (other_ >= 0) return true;
        other_ = ::open((app_.home() / "config" / "mirn" / "settings.json.lock").c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return other_ >= 0 && ::flock(other_, LOCK_EX) == 0;
    }
    // The outcome once it is no longer pending, with the lock let go after a moment meanwhile.
    json settled_after_release(const json& started) {
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            release();
        });
        json done = settled(started);
        later.join();
        return done;
    }
    // The outcome once it is no longer pending; the writer waits for the lock some seconds.
    json settled(const json& started) {
        const std::string invocation = started["invocation"].get<std::string>();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        json outcome;
        do {
            outcome = json::parse(app_.call("Poll", invocation));
            if (outcome["state"] != "pending") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return outcome;
    }

    testing::RunningApp app_;
    int other_ = -1;
};

TEST_F(PreferencesLockEndToEnd, AChangeIsAcceptedAtOnceAndLandsWhenTheLockIsFree) {
    const json started = testing::start_operation(app_, kInputCommand, kEffect, kTapToClickOff);
    ASSERT_EQ(started["state"], "pending") << started;
    // The window answers while the change waits for the lock.
    EXPECT_TRUE(app_.snapshot().has_value());
    const json waiting = json::parse(app_.call("Poll", started["invocation"].get<std::string>()));
    EXPECT_EQ(waiting["state"], "pending") << waiting;
    EXPECT_FALSE(tap_to_click_off());

    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        release();
    });
    const json done = testing::finished(app_, started);
    later.join();
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_TRUE(tap_to_click_off());
}

// Told to end, the program waits a moment more for the lock: one let go of meanwhile still
// takes the change.
TEST_F(PreferencesLockEndToEnd, AProgramToldToEndFirstSavesTheChangeBeforeItEnds) {
    const json started = testing::start_operation(app_, kInputCommand, kEffect, kTapToClickOff);
    ASSERT_EQ(started["state"], "pending") << started;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        release();
    });
    app_.stop();
    later.join();
    EXPECT_TRUE(tap_to_click_off());
}

// Told to end while one change or five wait for a lock another program keeps, the program ends
// within a second all the same: what could not be saved by then is given up, and nothing of it
// lands afterwards.
TEST_F(PreferencesLockEndToEnd, AProgramToldToEndWhileTheLockIsKeptEndsPromptly) {
    for (const int waiting : {1, 5}) {
        SCOPED_TRACE(waiting);
        if (app_.pid() < 0) {
            ASSERT_TRUE(app_.launch()) << app_.error();
        }
        ASSERT_TRUE(hold());
        const char* keys[] = {"appearance.reduce_motion", "appearance.high_contrast",
                              "a11y.large_cursor", "a11y.sticky_keys", "a11y.visual_alerts"};
        for (int i = 0; i < waiting; ++i) {
            const json started = testing::dispatch(app_, "settings.action",
                                                   std::string(R"({"SetSetting":{"key":")") +
                                                       keys[i] + R"(","value":{"Bool":true}}})");
            ASSERT_EQ(started["state"], "pending") << started;
        }
        const auto began = std::chrono::steady_clock::now();
        const std::optional<int> status = app_.end(SIGTERM, std::chrono::seconds(5));
        ASSERT_TRUE(status.has_value()) << "still running after 5 s";
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500));
        release();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const json document = testing::settings_document(app_);
        EXPECT_FALSE(document.is_object() &&
                     (document.contains("appearance") || document.contains("accessibility")))
            << document;
    }
}

// Each pane's preference change while another program holds the preferences: the operation is
// accepted at once while the window keeps answering, and ends completed with the value in the
// file once the lock is free.
TEST_F(PreferencesLockEndToEnd, EachPanesPreferenceChangeLandsOnceTheLockIsFree) {
    struct Case {
        const char* command;
        const char* payload;
        const char* section;
        const char* member;
        json stored;
    };
    const Case cases[] = {
        {"settings.power-operation", R"({"SetBlankTimeout":{"label":"Never"}})", "power",
         "blank_minutes", 0},
        {"settings.display-operation", R"({"SetNightLight":{"enabled":true}})", "display",
         "night_light", true},
        {"settings.audio-operation", R"({"SetMono":{"enabled":true}})", "audio", "mono_output",
         true},
        {"settings.device-mesh-operation",
         R"({"SetService":{"service":"continuity.wifi_settings","enabled":true}})", "continuity",
         "wifi_settings", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(hold());
        const json started = testing::start_operation(app_, c.command, kEffect, c.payload);
        ASSERT_EQ(started["state"], "pending") << started;
        EXPECT_TRUE(app_.snapshot().has_value());
        const json done = settled_after_release(started);
        EXPECT_EQ(done["state"], "completed") << done;
        const json document = testing::settings_document(app_);
        ASSERT_TRUE(document.contains(c.section)) << document;
        EXPECT_EQ(document[c.section].value(c.member, json()), c.stored) << document;
    }
}

// A setting action from outside while another program holds the preferences: its dispatch is
// answered pending at once, the window keeps answering, and the invocation ends once the save
// has run: completed with the value in the file when the lock comes free, failed with the
// reason, and nothing saved, when it stays held past the writer's patience.
TEST_F(PreferencesLockEndToEnd, ASettingActionIsAnsweredWhenItsSaveHasRun) {
    struct Case {
        const char* key;
        const char* value;  // the setting's value as the action carries it
        const char* section;
        const char* member;
        json stored;
    };
    const Case cases[] = {
        {"appearance.reduce_motion", R"({"Bool":true})", "appearance", "reduce_motion", true},
        {"a11y.large_cursor", R"({"Bool":true})", "accessibility", "large_cursor", true},
        {"region.number_style", R"({"Text":"1.234.567,89"})", "locale", "number_style",
         "DecimalComma"},
    };
    auto stored = [&](const Case& c) {
        const json document = testing::settings_document(app_);
        if (!document.is_object() || !document.contains(c.section)) return json();
        return document[c.section].value(c.member, json());
    };
    auto dispatch = [&](const Case& c) {
        const std::string payload =
            std::string(R"({"SetSetting":{"key":")") + c.key + R"(","value":)" + c.value + "}}";
        return testing::dispatch(app_, "settings.action", payload);
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(hold());
        const json started = dispatch(c);
        ASSERT_EQ(started["state"], "pending") << started;
        // The window answers while the save waits for the lock.
        EXPECT_TRUE(app_.snapshot().has_value());
        EXPECT_NE(stored(c), c.stored);
        const json done = settled_after_release(started);
        EXPECT_EQ(done["state"], "completed") << done;
        EXPECT_EQ(stored(c), c.stored);
    }

    // Held for longer than the writer waits: the invocation fails with the reason.
    ASSERT_TRUE(hold());
    const json started = testing::dispatch(
        app_, "settings.action",
        R"({"SetSetting":{"key":"appearance.high_contrast","value":{"Bool":true}}})");
    ASSERT_EQ(started["state"], "pending") << started;
    const json failed = settled(started);
    EXPECT_EQ(failed["state"], "failed") << failed;
    EXPECT_EQ(failed["message"],
              "\"appearance.high_contrast\" was not saved: another program is changing the "
              "settings; try again in a moment");
    release();
    EXPECT_NE(stored({"", "", "appearance", "high_contrast", json()}), json(true));
    // Dropped everywhere: the page opened later does not apply it either.
    ASSERT_EQ(testing::invoke(app_, "settings.section:appearance", "open", "{}")["state"],
              "completed");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(app_.snapshot().has_value());
    EXPECT_NE(stored({"", "", "appearance", "high_contrast", json()}), json(true));
}

// Another program holds the lock for a few seconds, as a script's `flock ... sleep 5` does: the
// change waits for it and is answered completed once it is saved.
TEST_F(PreferencesLockEndToEnd, AChangeWaitsOutAFewSecondsOfAnotherProgramsLock) {
    const json started =
        testing::dispatch(app_, "settings.action",
                          R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Light"}}})");
    ASSERT_EQ(started["state"], "pending") << started;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        release();
    });
    const json done = settled(started);
    later.join();
    EXPECT_EQ(done["state"], "completed") << done;
    const json document = testing::settings_document(app_);
    ASSERT_TRUE(document.contains("appearance")) << document;
    EXPECT_EQ(document["appearance"].value("theme", ""), "Light");
}

}  // namespace
}  // namespace settings
