// The default output's volume and mute on a real PipeWire with WirePlumber that the test starts,
// through the dispatcher as the pages reach it; and the plain failure without one.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "os_actions/audio/audio.hpp"
#include "os_actions/dispatcher.hpp"
#include "shared/pipewire_session.hpp"

namespace {

using mirn::testing::PipeWireSession;

// The test starts a server of its own, so the default output begins at full volume and unmuted.
// The dispatcher takes a percent, while wpctl and get_volume_state work in fractions of one.
TEST(AudioOnPipeWire, TheDefaultOutputsLevelAndMuteAreReadAndChanged) {
    PipeWireSession pipewire;
    ASSERT_TRUE(pipewire.ready()) << pipewire.error();
    mirn::os_actions::RealDispatcher dispatcher;

    auto state = mirn::os_actions::audio::get_volume_state();
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_FLOAT_EQ(state->volume, 1.0F);
    EXPECT_FALSE(state->muted);

    // A level of 40 percent reaches the server as the fraction 0.40, which wpctl prints to two
    // places.
    ASSERT_TRUE(dispatcher.set_volume(40.0F));
    EXPECT_EQ(pipewire.wpctl({"get-volume", "@DEFAULT_AUDIO_SINK@"}), "Volume: 0.40\n");
    ASSERT_TRUE(dispatcher.set_mute(true));
    EXPECT_EQ(pipewire.wpctl({"get-volume", "@DEFAULT_AUDIO_SINK@"}), "Volume: 0.40 [MUTED]\n");
    state = mirn::os_actions::audio::get_volume_state();
    ASSERT_TRUE(state);
    EXPECT_NEAR(state->volume, 0.4F, 1e-4F);
    EXPECT_TRUE(state->muted);
    // toggle_mute flips the mute set just above, so the state read next shows the output unmuted.
    ASSERT_TRUE(mirn::os_actions::audio::toggle_mute());
    EXPECT_FALSE(mirn::os_actions::audio::get_volume_state()->muted);

    // 101 lies outside the 0 to 100 range, so the dispatcher refuses it with this text.
    EXPECT_EQ(dispatcher.set_volume(101.0F).error().text(),
              "output volume must be between 0 and 100 percent");
    // Only the default output changed.
    EXPECT_EQ(pipewire.wpctl({"get-volume", "@DEFAULT_AUDIO_SOURCE@"}), "Volume: 1.00\n");
}

TEST(AudioOnPipeWire, WithoutAServerTheFailureSaysSo) {
    // A runtime folder that is unique to this process and holds no PipeWire socket. Pointing
    // XDG_RUNTIME_DIR at it and clearing both PipeWire variables leaves no server to be found.
    const auto folder =
        std::filesystem::temp_directory_path() / ("mirn-no-pipewire-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::unsetenv("PIPEWIRE_RUNTIME_DIR");
    ::unsetenv("PIPEWIRE_REMOTE");
    // Reading the state, setting the level and setting the mute each fail the same way: kind
    // Unavailable, with the same message.
    for (const auto& failure : {mirn::os_actions::audio::get_volume_state().error(),
                                mirn::os_actions::audio::set_volume(20.0F).error(),
                                mirn::os_actions::audio::set_mute(true).error()}) {
        EXPECT_EQ(failure.kind, mirn::os_actions::ErrorKind::Unavailable);
        EXPECT_EQ(failure.message, "PipeWire is not running on this system");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
