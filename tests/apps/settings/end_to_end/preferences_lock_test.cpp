// The real program while another program holds the preferences' lock: a change is accepted at
// once and the window keeps answering; the change lands once the lock is free, even when the
// program is told to end first.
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
        other_ = ::open((document.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                        0600);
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

TEST_F(PreferencesLockEndToEnd, AProgramToldToEndFirstSavesTheChangeBeforeItEnds) {
    const json started = testing::start_operation(app_, kInputCommand, kEffect, kTapToClickOff);
    ASSERT_EQ(started["state"], "pending") << started;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        release();
    });
    app_.stop();
    later.join();
    EXPECT_TRUE(tap_to_click_off());
}

}  // namespace
}  // namespace settings
