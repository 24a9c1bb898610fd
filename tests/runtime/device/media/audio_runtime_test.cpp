/*
 * Checks AudioRuntimeControl on the simulated device: what it says it can do, the channel test on
 * an output, and the microphone meter on an input, each found by node name. Each start call reads
 * the document as it then stands. An edit_audio between calls therefore changes the outcome
 * without a new AudioRuntimeControl.
 */
#include "media/audio_runtime.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "edit_audio.hpp"
#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"

namespace {

using media_testing::edit_audio;
using mirn::media::audio_runtime::AudioRuntimeControl;
using mirn::sim_device::Json;
using namespace std::chrono_literals;

constexpr const char* kSpeakers = "alsa_output.pci-0000_00_1f.3.analog-stereo";
constexpr const char* kMicrophone = "alsa_input.pci-0000_00_1f.3.analog-stereo";

TEST(AudioRuntime, ChannelTestNeedsAKnownStereoOutput) {
    mirn::sim_device::ScopedDeviceState device;
    const AudioRuntimeControl runtime;
    const auto caps = runtime.capabilities();
    EXPECT_TRUE(caps.balance && caps.mono && caps.channel_test && caps.microphone_meter);

    auto test = runtime.start_channel_test(kSpeakers, true);
    ASSERT_TRUE(test);
    EXPECT_TRUE((*test)->is_running());

    auto unknown = runtime.start_channel_test("alsa_output.gone", false);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "audio output alsa_output.gone is no longer available");

    // sinks[0] is the kSpeakers entry, so with one channel the same request is refused.
    edit_audio([](Json& audio) { audio.at("sinks")[0]["channels"] = 1; });
    auto mono = runtime.start_channel_test(kSpeakers, true);
    ASSERT_FALSE(mono);
    EXPECT_EQ(mono.error().message, "the channel test needs a stereo output");

    // With the flag off, the test is refused even for an output other than the one changed above.
    edit_audio([](Json& audio) { audio.at("runtime")["channel_test"] = false; });
    EXPECT_FALSE(runtime.capabilities().channel_test);
    EXPECT_FALSE(runtime.start_channel_test("bluez_output.AC_80_0A_11_22_33.1", true));
}

TEST(AudioRuntime, MeterReadsLevelsUntilItsTimeIsUp) {
    mirn::sim_device::ScopedDeviceState device;
    const AudioRuntimeControl runtime;

    auto meter = runtime.start_microphone_meter(kMicrophone, 8s);
    ASSERT_TRUE(meter);
    EXPECT_TRUE((*meter)->is_running());
    const float level = (*meter)->level();
    EXPECT_GT(level, 0.0F);
    EXPECT_LE(level, 1.0F);

    // With 1ms the meter stops almost at once; the loop spins until is_running() turns false, and
    // a stopped meter reads 0.
    auto finished = runtime.start_microphone_meter(kMicrophone, 1ms);
    ASSERT_TRUE(finished);
    while ((*finished)->is_running()) {
    }
    EXPECT_EQ((*finished)->level(), 0.0F);

    // A muted source still starts a meter, but it reads 0.
    edit_audio([](Json& audio) { audio.at("sources")[0]["muted"] = true; });
    auto muted = runtime.start_microphone_meter(kMicrophone, 8s);
    ASSERT_TRUE(muted);
    EXPECT_EQ((*muted)->level(), 0.0F);

    EXPECT_FALSE(runtime.start_microphone_meter(kSpeakers, 8s));  // an output is no microphone
}

}  // namespace
