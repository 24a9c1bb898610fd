// The real program driven as a shell script drives it: one bus connection per call, gone before
// the outcome is ready. Outcomes wait for a poll from any later connection, a refusal the device
// already shows answers at once, and Cancel answers cancelled only for a change that never lands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/script_calls.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::script_call;
using testing::script_settled;

class ScriptCalls : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app_.launch()) << app_.error(); }

    json start(const std::string& command, const std::string& payload) {
        return script_call(app_, "StartOperation", "sys", {command, "1", payload});
    }

    testing::RunningApp app_;
};

TEST_F(ScriptCalls, EveryOutcomeWaitsForAPollFromALaterConnection) {
    struct Case {
        const char* command;
        const char* payload;
        const char* state;
        const char* text;  // the completion text, or the failure's message
    };
    const Case cases[] = {
        {"settings.input-operation", R"({"SetKeyRepeat":{"value":0.5}})", "completed",
         "key repeat updated"},
        // Installed but not in use: only the stored sources, read under their lock, tell.
        {"settings.input-operation", R"({"SetActiveSource":{"label":"German"}})", "failed",
         "keyboard input source is not active on this device"},
        {"settings.input-operation", R"({"SetComposeKey":{"key":"Right Alt"}})", "completed",
         "compose key updated"},
        {"settings.time-date-operation", R"({"SetHourCycle":{"h24":true}})", "completed",
         "clock format updated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const json started = start(c.command, c.payload);
        ASSERT_EQ(started["state"], "pending") << started;
        const std::string invocation = started["invocation"];
        const json done = script_settled(app_, invocation);
        EXPECT_EQ(done["state"], c.state) << done;
        EXPECT_EQ(done.value(done["state"] == "completed" ? "output" : "message", json()), c.text)
            << done;
        // Polled once: it is no longer kept.
        EXPECT_EQ(script_call(app_, "Poll", "s", {invocation})["code"], "unknown_invocation");
    }
    EXPECT_EQ(testing::settings_document(app_)["input"].value("key_repeat", 0.0), 0.5);
}

// The devices as the pages last read them judge a request at once: the refusal is the answer to
// the start itself, and nothing is started.
TEST_F(ScriptCalls, ARefusalTheDeviceAlreadyShowsIsTheAnswerToTheStart) {
    struct Case {
        const char* section;  // whose items show that its reading has arrived
        const char* command;
        const char* payload;
        const char* message;
    };
    const Case cases[] = {
        {"settings.section:bluetooth", "settings.bluetooth-operation",
         R"({"Pair":{"path":"/org/bluez/hci0/dev_F4_73_35_9A_10_C2"}})",
         "Bluetooth device state changed; refresh and try again"},
        {"settings.section:bluetooth", "settings.bluetooth-operation",
         R"({"Connect":{"path":"/org/bluez/hci0/dev_00_00_00_00_00_00"}})",
         "Bluetooth device is no longer available"},
        {"settings.section:printers", "settings.printer-operation",
         R"({"SetEnabled":{"name":"Office_LaserJet","enabled":true}})",
         "printer queue state changed; refresh and try again"},
        {"settings.section:sound", "settings.audio-operation",
         R"({"SelectInput":{"device_id":48}})", "audio input device is no longer available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        ASSERT_TRUE(testing::resource_with_items(app_, c.section).is_object());
        // A reading taken while the simulated device was still being seeded is behind its
        // document: such a check asks the device, and its refusal arrives at Poll instead. The
        // reading of the present document follows within moments.
        json started;
        for (int attempt = 0; attempt < 20; ++attempt) {
            started = start(c.command, c.payload);
            if (started["state"] != "pending") break;
            const json later = script_settled(app_, started["invocation"]);
            EXPECT_EQ(later.value("message", ""), c.message) << later;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(started["state"], "failed") << started;
        EXPECT_EQ(started.value("message", ""), c.message) << started;
        // Nothing is running: the next change is accepted.
        const json next = start("settings.input-operation", R"({"SetKeyRepeat":{"value":0.4}})");
        EXPECT_EQ(script_settled(app_, next["invocation"])["state"], "completed");
    }
}

// A preferences change waits for another program's lock: a cancel then withdraws it, so the
// answer cancelled holds for good: nothing of it lands once the lock is free.
TEST_F(ScriptCalls, ACancelledChangeThatWaitedForTheLockNeverLands) {
    const auto document = app_.home() / "config" / "mirn" / "settings.json";
    std::filesystem::create_directories(document.parent_path());
    int other = ::open((document.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    // The caller that started it is the one that may cancel it: the same connection.
    const json started = testing::start_operation(app_, "settings.input-operation",
                                                  testing::kEffect,
                                                  R"({"SetLeftHanded":{"enabled":true}})");
    ASSERT_EQ(started["state"], "pending") << started;
    const std::string invocation = started["invocation"];
    const json cancelled = json::parse(app_.call("Cancel", invocation));
    EXPECT_EQ(cancelled["state"], "cancelled") << cancelled;
    ::close(other);

    // Saves run in the order they were made: once a later change is answered, the withdrawn
    // one would have landed before it.
    const json next = start("settings.input-operation", R"({"SetKeyRepeat":{"value":0.4}})");
    ASSERT_EQ(next["state"], "pending") << next;
    EXPECT_EQ(script_settled(app_, next["invocation"])["state"], "completed");
    const json input = testing::settings_document(app_)["input"];
    EXPECT_EQ(input.value("key_repeat", 0.0), 0.4) << input;
    EXPECT_FALSE(input.value("left_handed", false)) << input;
}

}  // namespace
}  // namespace settings
