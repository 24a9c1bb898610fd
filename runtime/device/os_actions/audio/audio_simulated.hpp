#pragma once

// For audio_backend.cpp only: the default output's volume and mute on the simulated device
// document (audio_simulated.cpp), filled into the backend table.

#include "os_actions/audio/audio_backend.hpp"

namespace mirn::os_actions::audio::simulated {

void fill(Backend& slots);

}  // namespace mirn::os_actions::audio::simulated
