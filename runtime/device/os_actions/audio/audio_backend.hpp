#pragma once

// For the implementation files of os_actions, their tests and benchmarks: the default output's
// volume operations as a table of slots. The system backend and the simulated device each fill one
// table; audio_backend.cpp chooses one of them for the process, and every operation of audio.hpp
// calls through it.

#include "os_actions/audio/audio.hpp"
#include "os_actions/device_backend.hpp"

namespace mirn::os_actions::audio {

struct Backend {
    decltype(&audio::get_volume_state) get_volume_state = nullptr;
    // Gets a percent already checked to be within 0 to 100.
    decltype(&audio::set_volume) set_volume = nullptr;
    decltype(&audio::set_mute) set_mute = nullptr;
    decltype(&audio::toggle_mute) toggle_mute = nullptr;
};

// The table of the device this process changes, or of the one named.
const Backend& backend(Device device = Device::chosen);

}  // namespace mirn::os_actions::audio
