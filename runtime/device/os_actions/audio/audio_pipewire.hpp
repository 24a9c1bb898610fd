#pragma once

// For audio_backend.cpp only: the default output's volume and mute on the machine's PipeWire,
// through "wpctl" on @DEFAULT_AUDIO_SINK@ (audio_pipewire.cpp), filled into the backend table.

#include "os_actions/audio/audio_backend.hpp"

namespace mirn::os_actions::audio::pipewire {

void fill(Backend& slots);

}  // namespace mirn::os_actions::audio::pipewire
