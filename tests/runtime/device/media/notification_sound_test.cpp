/*
 * Checks that sound_backend() picks a player from a colon-separated list of folders, going by
 * which programs are there and runnable.
 */
#include "media/notification_sound.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "sim_device/scoped_state.hpp"

namespace {

using mirn::media::notification_sound::SoundBackend;

// Writes a shell script that exits 0; when executable is false it gets owner_read alone, so the
// name exists but cannot run.
void install(const std::filesystem::path& folder, const char* program, bool executable = true) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / program) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(folder / program, executable ? std::filesystem::perms::owner_all
                                                              : std::filesystem::perms::owner_read);
}

TEST(NotificationSound, BackendFollowsTheInstalledPlayers) {
    mirn::sim_device::ScopedDeviceState scratch;
    const auto both = scratch.folder() / "both";
    const auto pipewire = scratch.folder() / "pipewire";
    const auto unusable = scratch.folder() / "unusable";
    install(both, "canberra-gtk-play");
    install(both, "pw-play");
    install(pipewire, "pw-play");
    install(unusable, "canberra-gtk-play", false);

    struct Case {
        std::string search_path;
        SoundBackend expected;
    };
    // Both players present gives the session sound theme, so canberra-gtk-play wins over pw-play.
    // The unusable folder is skipped before pw-play is found in the next one, and an empty list
    // finds nothing.
    const Case cases[] = {
        {both.string(), SoundBackend::SessionSoundTheme},
        {unusable.string() + ":" + pipewire.string(), SoundBackend::PipeWireRoute},
        {unusable.string(), SoundBackend::Unavailable},
        {"", SoundBackend::Unavailable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mirn::media::notification_sound::sound_backend(c.search_path), c.expected)
            << c.search_path;
    }
}

}  // namespace
