#pragma once

#include <string_view>

// Which way the desktop can play notification sounds.
namespace mirn::media::notification_sound {

enum class SoundBackend {
    SessionSoundTheme,  // the sound-theme player is installed
    PipeWireRoute,      // only the PipeWire player is installed
    Unavailable,
};

// Looks for the players on $PATH.
SoundBackend sound_backend();
// Looks for the players in the folders of `search_path` (colon-separated, as $PATH).
SoundBackend sound_backend(std::string_view search_path);

}  // namespace mirn::media::notification_sound
